#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class TransferView;

// A transfer's progress window. It mirrors its slot's view state and reports its buttons; the
// user cannot close it, only the program hides it.
class ReceiveBoxForm : public QWidget {
    Q_OBJECT
public:
    explicit ReceiveBoxForm(TransferView& view, QWidget* parent = nullptr);

    QProgressBar* DataProgressBar = nullptr;
    QLabel* InfoTimeRemaining = nullptr;
    QLabel* InfoReceivedBytes = nullptr;
    QLabel* InfoCPS = nullptr;
    QLabel* KickstartDot = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* CancelAndDeleteButton = nullptr;
    QStatusBar* StatusBar1 = nullptr;

signals:
    void CancelClicked(int slot);
    void CancelAndDeleteClicked(int slot);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Mirror();
    void SetColours();

    TransferView& view_;
};
