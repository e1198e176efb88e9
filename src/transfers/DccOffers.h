#pragma once

#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QString>

#include "transfers/TransferOutcomes.h"

class AppLog;
class ChosenPartials;
class DiskSpaceWarning;
class DownloadRecord;
class Notifier;
class OutputBucket;
class RequestKeeper;
class TcpSocket;
class Transfer;
class TransferTable;
struct DccLine;
struct TransferStart;
struct General;
struct OfferTables;

// DCC offers from bots, and the policy of taking them: only known offer bots may offer, from the
// user@host they were first heard from, and only what the user asked them for (any other offer
// of theirs waits for the user's yes); only to us and not to a channel, only so many at a time,
// never to a local address from afar. A SEND is relayed, or taken into a transfer that resumes a
// partial (through RESUME and ACCEPT) or writes a new file; an ACCEPT lets the transfer that
// asked for it connect; a CHAT is refused.
// "BOT offers NAME (SIZE), which you did not request. Accept it?"
QString UnrequestedOfferQuestion(const QString& nick, const QString& fileName, qint64 size);

class DccOffers : public QObject {
    Q_OBJECT
public:
    DccOffers(AppLog& log, OutputBucket& output, const General& general, OfferTables& tables,
              TransferTable& transfers, DiskSpaceWarning& diskSpace,
              const DownloadRecord& downloads, ChosenPartials& chosen,
              const TcpSocket& serverConnection, Notifier& notifier, const RequestKeeper& kept);

    // Transfers of one bot that may connect, wait for ACCEPT or receive at once, and of all.
    static constexpr int kMostPerBot = 4;
    static constexpr int kMostLive = 50;

    void RequestSend(const QString& line);

signals:
    // An offer of a known bot was not taken, and the log has said why.
    void OfferRefused(const RefusedOffer& refused);

private:
    void Refuse(const RefusedOffer& refused);
    int OfferingBot(const QString& line, const QString& nick);
    void LogUnrequested(const QString& fileName, const QString& nick);
    void OfferOfTheBot(const QString& line, int b, const QString& nick, const DccLine& dcc);
    // Whether the offer answers a request, or the user said yes to it.
    enum class Asked { Requested, OnTheUsersYes };
    // b is the BotTable index of the offering bot, found once as the line came in.
    void Offer(const QString& line, int b, const QString& nick, const DccLine& dcc, Asked asked);
    // botAddress: the bot's, from the host of the offer's sender; null when its host hides it.
    void Take(int b, const QString& nick, const DccLine& dcc, const QString& fileName,
              const QHostAddress& botAddress, Asked asked);
    TransferStart StartOf(int b, const QString& nick, const DccLine& dcc,
                          const QString& fileName) const;
    QString Refusal(const QString& line, const QString& nick, const DccLine& dcc) const;
    void GiveWayToTheBot(const QString& nick, const QString& offeredName);
    void Relay(const QString& nick, const DccLine& dcc, const QString& fileName);
    void Accept(const QString& nick, const DccLine& dcc);
    void AskResume(const Transfer& transfer);
    void AnswerPassive(const Transfer& transfer);
    QString OurAddress() const;
    QHostAddress AnnouncedAddress() const;
    QHostAddress ListenAddress() const;
    void WarnOfDiskSpace();
    static QString CtcpLine(const QString& nick, const QString& text);
    // A line that lets the client's own transfer begin: ahead of others' lines in the bucket.
    void SendOwn(const Transfer& transfer, const QString& text);

    AppLog& log_;
    // Every line sent here answers a bot's offer: it leaves through the bucket.
    OutputBucket& output_;
    const General& general_;
    OfferTables& tables_;
    TransferTable& transfers_;
    DiskSpaceWarning& diskSpace_;
    const DownloadRecord& downloads_;
    ChosenPartials& chosen_;
    const TcpSocket& serverConnection_;
    Notifier& notifier_;
    // The requests under way before a restart, whose offers are taken as asked for.
    const RequestKeeper& kept_;
    // The bots (nicks in lower case) whose unrequested offer waits for the user's answer.
    QSet<QString> asking_;
};
