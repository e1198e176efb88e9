#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <optional>

#include "client/LinkTarget.h"
#include "queues/XdccLink.h"

class AppLog;
class BotDetection;
class Channels;
class Clock;
class OfferParsing;
class QueueTable;
class Requests;
class Notifier;
class ServerLink;
class TcpSocket;
class Transfer;
struct CompletionNotice;
struct FileVerdict;
struct General;
struct OfferTables;
struct RefusedOffer;
struct TransferOutcome;
struct TransferRecord;

// Where one pack of a link stands, for a view to show.
struct LinkedPack {
    enum class Phase { Waiting, Requested, Queued, Receiving, Done, Failed };
    QString Bot;
    int Number = 0;
    Phase Stage = Phase::Waiting;
    QString FileName;
    qint64 Position = 0;
    qint64 Size = 0;
    // As the bot reported them; 0 when it has not.
    int QueuePlace = 0;
    int QueueLength = 0;
    // The file matched the bot's checksum.
    bool Verified = false;
    QString Reason;
};

// The packs of links, requested one at a time: it connects when no connection is up, joins the
// link's channel, takes the bot for one, requests the pack as a double-click on its row would
// (or by its number when the bot has not listed it), and follows the request through the moves
// of its request, its transfer's progress and outcome and its file's verdict to its end, one
// state change at a time, as each owner tells what happened.
// The question a link from outside the program asks before anything is done for it.
QString LinkQuestion(const XdccLink& link);

class LinkRequests : public QObject {
    Q_OBJECT
public:
    struct Parts {
        AppLog& log;
        General& general;
        OfferTables& tables;
        Requests& requests;
        QueueTable& queueTable;
        BotDetection& botDetection;
        Channels& channels;
        OfferParsing& offerParsing;
        ServerLink& link;
        TcpSocket& serverConnection;
        Notifier& notifier;
        const Clock& clock;
    };
    explicit LinkRequests(const Parts& parts);

    // How long the bot may be missing from a joined channel before its packs fail.
    static constexpr qint64 kBotWaitMs = 30000;
    // A bot sends its completion notice (and checksum) a little after the last byte: a bot not
    // yet known to send them is waited for this long at most. One that sent none for an earlier
    // pack is not waited for; once the notice has come, only its check (which always ends with
    // a verdict) is.
    static constexpr qint64 kLateChecksumMs = 5000;
    // A bot that sent one for an earlier pack is waited for longer: its notices pass its own
    // paced queue to the server, which has held one back for more than 5 s.
    static constexpr qint64 kKnownSenderNoticeMs = 30000;
    // How often a pack whose connection broke mid-file (without a word from the bot) is asked
    // for again before it fails.
    static constexpr int kMostReRequests = 3;
    // How long a request may go without an answer the client knows (a queue notice, an offer)
    // before it is asked again, kMostReRequests times, and then fails: a bot may still hold a
    // transfer of a run that was killed, and turn the new request down in words of its own.
    static constexpr qint64 kAnswerWaitMs = 30000;

    // A link the user gave this program (gleaner-get's own, or one answered yes to).
    void Take(const XdccLink& link);
    // A link as text from outside (another start, the desktop): taken once the user says yes to
    // the question naming its server, channel, bot and packs; a bad one is logged and dropped.
    void TakeText(const QString& text);
    // The next step of the first pack: its request once its bot is there, or the end of a wait
    // (for a bot that does not show, for a checksum that comes late). Due at once after what the
    // pack waits for may have happened, else when its wait is over.
    void LinkTimerTick();
    void NoteConnecting();
    void NoteWelcomed();
    // A channel's status, a bot's presence or the server connection changed.
    void Wake();
    bool Idle() const { return wanted_.empty(); }
    const QTimer& LinkTimer() const { return linkTimer_; }

    // What happened to the packs, as their owners tell it.
    void OnRequestMoved(int b, int p);
    void OnTransferProgress(const Transfer& transfer);
    void OnTransferEnded(const TransferOutcome& outcome);
    // The pack's connection broke after data: asked for again a bounded number of times, its
    // partial then resumed, else failed with where it stopped.
    void OnTransferBroken(Transfer& transfer);
    void OnFileChecked(const FileVerdict& verdict);
    void OnCompletionNoticed(const CompletionNotice& notice);
    void OnOfferRefused(const RefusedOffer& refused);

signals:
    void PackChanged(const LinkedPack& pack);
    // The last pack has ended; true when every pack arrived whole.
    void AllEnded(bool allArrived);
    // The broken transfer's pack is to be requested again (as the automatic resume does); the
    // transfer is released when the request went out.
    void ReRequestWanted(Transfer& broken);

private:
    struct Wanted {
        QString Channel;
        LinkedPack State;
        // The transfer last seen taking the pack's file; 0 before one was.
        quint64 Serial = 0;
        // When its file was downloaded; -1 before.
        qint64 DownloadedMs = -1;
        // How often it was asked for again after a broken connection.
        int ReRequests = 0;
        // When it was last asked for, and how often again for want of an answer.
        qint64 RequestedMs = -1;
        int Asks = 0;
        // The bot's completion notice of its file has come; a check of its sum then follows.
        bool Noticed = false;
        bool CheckDue = false;
    };
    void JoinWhenNeeded(const QString& channel);
    void ConnectWhenNeeded(const XdccLink& link);
    void RestoreProfileServer();
    void WakeIn(qint64 ms);
    void Step(Wanted& wanted);
    void StepWaiting(Wanted& wanted);
    void StepRequested(Wanted& wanted);
    void StepDownloaded(Wanted& wanted);
    // The first pack, when it has been requested and the transfer named is its own.
    Wanted* Following(const TransferRecord& record);
    Wanted* Following(const QString& nick);
    Wanted* Receiving(const TransferRecord& record);
    void TakeProgress(Wanted& wanted, const TransferRecord& record);
    void Change(Wanted& wanted, LinkedPack::Phase stage);
    void Fail(Wanted& wanted, const QString& reason);
    void Finish(Wanted& wanted);

    AppLog& log_;
    General& general_;
    OfferTables& tables_;
    Requests& requests_;
    QueueTable& queueTable_;
    BotDetection& botDetection_;
    Channels& channels_;
    OfferParsing& offerParsing_;
    ServerLink& link_;
    TcpSocket& serverConnection_;
    Notifier& notifier_;
    const Clock& clock_;
    // The profile's server while a link points the settings at its own; the link's target.
    std::optional<ServerAddress> profileServer_;
    ServerAddress linkServer_;
    QTimer linkTimer_;
    std::deque<Wanted> wanted_;
    bool welcomed_ = false;
    bool allArrived_ = true;
    // When each channel (in lower case) first read joined on this connection.
    QHash<QString, qint64> joinedMs_;
    // Whether each bot (its nick in lower case) sends completion notices, as far as this run
    // has seen: true once one came, false when a pack's wait for one ended without it.
    QHash<QString, bool> sendsNotices_;
};
