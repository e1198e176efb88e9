#pragma once

#include <QObject>
#include <QString>

#include "platform/ViewText.h"

// What a transfer's window (ReceiveBoxForm) shows; the window mirrors it. One per slot.
class TransferView : public QObject {
    Q_OBJECT
public:
    explicit TransferView(int slot) : Tag(QString::number(slot)) {}

    // The slot number, which the window's procedures read back.
    const QString Tag;
    ViewText Caption{QStringLiteral("Receiving")};
    ViewText StatusBar1;
    ViewText InfoTimeRemaining{QStringLiteral("Unknown")};
    ViewText InfoReceivedBytes{QStringLiteral("0")};
    ViewText InfoCPS{QStringLiteral("Unknown")};
    ViewText KickstartDot;

    // The progress bar; whole byte counts.
    qint64 ProgressMax() const { return progressMax_; }
    qint64 ProgressValue() const { return progressValue_; }
    void SetProgress(qint64 max, qint64 value);

    // The speed label in green and bold above 100000 bytes a second.
    bool CpsFast() const { return cpsFast_; }
    void SetCpsFast(bool fast);

    // SetColours: the normal scheme, or yellow on red after a broken connection.
    bool ErrorColours() const { return errorColours_; }
    void SetColours(bool error);

    bool Visible() const { return visible_; }
    void Show();
    void Hide();

signals:
    void Changed();
    void ShowRequested();
    void HideRequested();

private:
    qint64 progressMax_ = 1000000;
    qint64 progressValue_ = 0;
    bool cpsFast_ = false;
    bool errorColours_ = false;
    bool visible_ = false;
};
