#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include "platform/ViewText.h"

// What a transfer's window (ReceiveBoxForm) shows, and the rules that make its texts from the
// figures the transfer hands over; the window mirrors it. One per slot.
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
    // The speed label in green and bold above 100000 bytes a second.
    bool CpsFast() const { return cpsFast_; }
    // The normal scheme, or yellow on red after a broken connection.
    bool ErrorColours() const { return errorColours_; }
    bool Visible() const { return visible_; }

    // An offer is taken: the window shows, with the file from where it starts, and waits for the
    // connection.
    void ShowStart(const QString& fileName, qint64 size, qint64 position);
    // Passive DCC: the transfer listens for the bot; when the bot's address is unknown (hidden by
    // its host, or of another family than ours), the first connection is taken whoever makes it,
    // and the window says so.
    void ShowListening(bool botUnknown);
    // A connection from another address than the bot's was closed; the listener waits on.
    void ShowRefusedPeer(const QString& address);
    // The address, the port or every port to listen on is unusable.
    void ShowBadDetails();
    // The connection is made and the file, under the name given, is open.
    void ShowConnected(const QString& fileName, const QString& nick, bool resumed,
                       const QDateTime& at);
    // Blocks were taken up to the position.
    void ShowReceived(qint64 position);
    // The speed tick's figures: the speed, how much is done and how long the rest takes.
    void ShowProgress(qint64 position, qint64 size, qint64 cps);
    // The connection broke after data.
    void ShowBroken();
    // A silent sender was reminded: the dot blinks.
    void ShowKickstart();
    // The transfer ended: the window hides, its labels and colours back to their start.
    void Reset();

signals:
    void Changed();
    void ShowRequested();
    void HideRequested();

private:
    void ShowCaption(qint64 percent);
    void ShowSpeed(qint64 cps);
    void ShowTimeLeft(qint64 bytesLeft, qint64 cps);
    void SetProgress(qint64 max, qint64 value);
    void SetCpsFast(bool fast);
    void SetColours(bool error);

    // What the caption names: the local file and its offered size.
    QString fileName_;
    QString sizeText_;
    qint64 progressMax_ = 1000000;
    qint64 progressValue_ = 0;
    bool cpsFast_ = false;
    bool errorColours_ = false;
    bool visible_ = false;
};
