#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class TransferView;

// A transfer's progress window. It mirrors its slot's view state and reports its buttons; the
// user cannot close it, only the program hides it. It mirrors at a rate a person can see, at
// most every tenth of a second, not once per block received, and sets only what changed.
class ReceiveBoxForm : public QWidget {
    Q_OBJECT
public:
    explicit ReceiveBoxForm(const TransferView& view, QWidget* parent = nullptr);

    QProgressBar* DataProgressBar = nullptr;
    QLabel* InfoTimeRemaining = nullptr;
    QLabel* InfoReceivedBytes = nullptr;
    QLabel* InfoCPS = nullptr;
    QLabel* KickstartDot = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* CancelAndDeleteButton = nullptr;
    QStatusBar* StatusBar1 = nullptr;

    static constexpr int kMirrorIntervalMs = 100;
    static constexpr int kWidth = 460;
    // Shows the view's state as it stands now; the tick of the mirror timer.
    void MirrorTick();

signals:
    void CancelClicked(int slot);
    void CancelAndDeleteClicked(int slot);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ScheduleMirror();
    void SetColours();

    const TransferView& view_;
    QTimer mirrorTimer_;
    // The colours last shown, so that the style sheets are made again only when they change.
    bool coloursShown_ = false;
    bool errorShown_ = false;
    bool fastShown_ = false;
};
