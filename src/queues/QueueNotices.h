#pragma once

#include <QString>
#include <vector>

class AppLog;
class QueueTable;
struct OfferTables;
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
    // order; N9 reads no pack and has no effect here.
    static const std::vector<NoticeRow>& NoticeTable();

    // The rows' effects on pack p of bot b.
    void AddedToMainQueue(int b, int p, const QString& text);       // N1
    void QueuedForATime(int b, int p, const QString& text);         // N2
    void TransferCompleted(int b, int p, const QString& text);      // N3
    void SendingYou(int b, int p, const QString& text);             // N4
    void AlreadyQueued(int b, int p, const QString& text);          // N5
    void MainQueueFull(int b, int p, const QString& text);          // N6
    void ConnectionLost(int b, int p, const QString& text);         // N7
    void UnderMinSpeed(int b, int p, const QString& text);          // N8
    void DccTimeout(int b, int p, const QString& text);             // N10
    void NotInAQueue(int b, int p, const QString& text);            // N11
    void RemovedFromQueue(int b, int p, const QString& text);       // N12
    void MustBeOnAKnownChannel(int b, int p, const QString& text);  // N13
    void Update(int b, int p);
    void Release(int b, int p);

    AppLog& log_;
    const Settings& settings_;
    OfferTables& tables_;
    QueueTable& queueTable_;
};
