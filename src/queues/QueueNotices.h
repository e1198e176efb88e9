#pragma once

#include <QString>
#include <vector>

class AppLog;
class QueueTable;
struct OfferTables;
struct PackEntry;
struct RequestMove;
struct Settings;

// The bots' queue notices: lines from a known bot that are no offer-list line. They are logged
// for bots the user has requested from, and they move the request state of the bot's current
// request. Besides the notice texts the client was first written for, the wordings of Debian's
// iroffer 1.4 and of iroffer-dinoex are read too.
class QueueNotices {
public:
    QueueNotices(AppLog& log, const Settings& settings, OfferTables& tables,
                 QueueTable& queueTable);

    void HandleQueueNotice(int botIndex, const QString& text);

private:
    struct NoticeRow;
    // The notice table: each row's test and what it does to the bot's request under way, in
    // order. The denial for too many queued items has a row that reads no pack; the refusal row
    // after it ends the request just sent.
    static const std::vector<NoticeRow>& NoticeTable();

    // The rows' effects on pack p of bot b.
    void AddedToMainQueue(int b, int p, const QString& text);
    void QueuedForATime(int b, int p, const QString& text);
    void TransferCompleted(int b, int p, const QString& text);
    void SendingYou(int b, int p, const QString& text);
    void AlreadyQueued(int b, int p, const QString& text);
    void MainQueueFull(int b, int p, const QString& text);
    void ConnectionLost(int b, int p, const QString& text);
    void UnderMinSpeed(int b, int p, const QString& text);
    void DccTimeout(int b, int p, const QString& text);
    void NotInAQueue(int b, int p, const QString& text);
    void RemovedFromQueue(int b, int p, const QString& text);
    void MustBeOnAKnownChannel(int b, int p, const QString& text);
    void RefusedPack(int b, int p, const QString& text);
    void Move(int b, int p, const RequestMove& move);
    bool CancelledMeanwhile(int b, int p) const;
    const PackEntry& Pack(int b, int p) const;

    AppLog& log_;
    const Settings& settings_;
    OfferTables& tables_;
    QueueTable& queueTable_;
};
