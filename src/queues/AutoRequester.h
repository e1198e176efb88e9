#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class AppLog;
class CommandRoads;
class QueueTable;
class TcpSocket;
struct OfferTables;
struct Settings;

// The automatic requester: every 181 seconds one slot of the queue table is visited; a locally
// queued pack is requested once its bot has no request under way, and a request that met a full
// queue is sent again.
class AutoRequester : public QObject {
    Q_OBJECT
public:
    AutoRequester(AppLog& log, CommandRoads& commands, const Settings& settings,
                  OfferTables& tables, QueueTable& queueTable, const TcpSocket& serverConnection);

    static constexpr int kTicksBetweenTurns = 180;

    // Enabled by Connect, disabled by a manual Disconnect; the countdown goes on where it was.
    void EnableTimer() { tmrAutoRequest_.start(); }
    void DisableTimer() { tmrAutoRequest_.stop(); }
    void tmrAutoRequestTick();

    const QTimer& tmrAutoRequest() const { return tmrAutoRequest_; }
    // The countdown to the next turn, as decimal text.
    const QString& Tag() const { return tag_; }

private:
    void ExamineSlot(int slot);
    void Request(int b, int p);
    // Marks the slot's own pack as the bot's request under way and requests it.
    void RequestOwnPack(int b, int p);

    AppLog& log_;
    CommandRoads& commands_;
    const Settings& settings_;
    OfferTables& tables_;
    QueueTable& queueTable_;
    const TcpSocket& serverConnection_;
    QTimer tmrAutoRequest_;
    QString tag_ = QStringLiteral("30");
};
