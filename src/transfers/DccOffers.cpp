#include "transfers/DccOffers.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <optional>

#include "offers/Tables.h"
#include "platform/FileProbes.h"
#include "platform/Notifier.h"
#include "platform/NumberText.h"
#include "platform/TcpSocket.h"
#include "queues/QueueTable.h"
#include "session/AppLog.h"
#include "session/General.h"
#include "session/LineParts.h"
#include "session/OutputBucket.h"
#include "transfers/ChosenPartials.h"
#include "transfers/DccLine.h"
#include "transfers/DiskSpace.h"
#include "transfers/FileNames.h"
#include "transfers/LocalFiles.h"
#include "transfers/RequestKeeper.h"
#include "transfers/TransferTable.h"

namespace {

bool IsChannel(const QString& target) {
    return !target.isEmpty() && QStringLiteral("#&+!").contains(target.at(0));
}

// Loopback, unspecified or link-local: an address that names a machine only from nearby.
bool NearbyOnly(const QHostAddress& address) {
    return address.isLoopback() || address.isLinkLocal() ||
           address.isEqual(QHostAddress::AnyIPv4) || address.isEqual(QHostAddress::AnyIPv6);
}

// The host of the line's sender, after its "@".
QString SenderHost(const QString& line) {
    const QString userHost = SenderUserHost(line);
    const qsizetype at = userHost.lastIndexOf(QLatin1Char('@'));
    return at < 0 ? QString() : userHost.mid(at + 1);
}

// The sender's host when it is an address, as servers show users without a cloak; null when it is
// a name or a cloak.
QHostAddress SenderAddress(const QString& line) {
    return QHostAddress(SenderHost(line));
}

// An address of one of this machine's interfaces, which a listener can bind to.
bool OnThisMachine(const QHostAddress& address) {
    return address.isLoopback() || QNetworkInterface::allAddresses().contains(address);
}

}  // namespace

DccOffers::DccOffers(AppLog& log, OutputBucket& output, const General& general, OfferTables& tables,
                     TransferTable& transfers, DiskSpaceWarning& diskSpace,
                     const DownloadRecord& downloads, ChosenPartials& chosen,
                     const TcpSocket& serverConnection, Notifier& notifier,
                     const RequestKeeper& kept)
    : log_(log),
      output_(output),
      general_(general),
      tables_(tables),
      transfers_(transfers),
      diskSpace_(diskSpace),
      downloads_(downloads),
      chosen_(chosen),
      serverConnection_(serverConnection),
      notifier_(notifier),
      kept_(kept) {}

void DccOffers::RequestSend(const QString& line) {
    if (!line.contains(QLatin1Char('!'))) {
        log_.AddToLog(QStringLiteral("Error in RequestSend - () \"the line names no sender\""));
    }
    const QString nick = SenderNick(line);
    const int b = OfferingBot(line, nick);
    const DccLine dcc = ParseDccLine(TrailingText(line));
    if (b == 0 && !nick.isEmpty() && dcc.Type == QLatin1String("SEND") && dcc.Refusal.isEmpty()) {
        LogUnrequested(SanitisedFileName(dcc.FileName), nick);
        return;
    }
    if (b == 0) {
        log_.AddToLog(QStringLiteral("Unauthorised DCC send detected from ") + nick);
        return;
    }
    if (dcc.Type == QLatin1String("SEND")) {
        OfferOfTheBot(line, b, nick, dcc);
    } else if (dcc.Type == QLatin1String("ACCEPT")) {
        Accept(nick, dcc);
    } else if (dcc.Type == QLatin1String("CHAT")) {
        log_.AddToLog(QStringLiteral("Unauthorised DCC chat detected from ") + nick);
    } else {
        log_.AddToLog(QStringLiteral("DCC Error from ") + nick);
    }
}

// An offer that takes no slot and asks nobody.
void DccOffers::LogUnrequested(const QString& fileName, const QString& nick) {
    log_.AddToLog(QStringLiteral("Unrequested DCC offer of ") + fileName +
                  QStringLiteral(" from ") + nick);
}

// A known bot, as it was when first heard from; 0 for anyone else, an impostor of its nick too.
int DccOffers::OfferingBot(const QString& line, const QString& nick) {
    const int b = nick.isEmpty() ? 0 : FindBot(tables_.BotTable, nick);
    return b != 0 && FromTheBot(tables_.BotTable[b], SenderUserHost(line)) ? b : 0;
}

// An offer the user asked for (in this run, or before a restart) is taken; one of a known bot that
// nobody asked for waits for the user's answer, one question a bot at a time (a program nobody can
// ask takes none of them).
void DccOffers::OfferOfTheBot(const QString& line, int b, const QString& nick, const DccLine& dcc) {
    if (RequestUnderWay(tables_.BotTable[b]) || kept_.Expects(b, dcc.FileName) ||
        !dcc.Refusal.isEmpty()) {
        Offer(line, b, nick, dcc, Asked::Requested);
        return;
    }
    const QString fileName = SanitisedFileName(dcc.FileName);
    const QString key = nick.toLower();
    if (asking_.contains(key)) {
        LogUnrequested(fileName, nick);
        return;
    }
    asking_.insert(key);
    notifier_.AskYesNo(UnrequestedOfferQuestion(nick, fileName, dcc.Size), MessageIcon::Exclamation,
                       QStringLiteral("Unrequested DCC offer"),
                       [this, line, nick, dcc, fileName, key](bool accept) {
                           asking_.remove(key);
                           // The tables may have started afresh meanwhile.
                           const int now = OfferingBot(line, nick);
                           if (accept && now != 0) {
                               Offer(line, now, nick, dcc, Asked::OnTheUsersYes);
                               return;
                           }
                           Refuse({nick, fileName, QStringLiteral("it was not requested")});
                       });
}

QString UnrequestedOfferQuestion(const QString& nick, const QString& fileName, qint64 size) {
    return nick + QStringLiteral(" offers ") + fileName + QStringLiteral(" (") + FormatSize(size) +
           QStringLiteral("), which you did not request. Accept it?");
}

void DccOffers::Offer(const QString& line, int b, const QString& nick, const DccLine& dcc,
                      Asked asked) {
    const QString target = GetWord(line, 3);
    if (IsChannel(target)) {
        log_.AddToLog(QStringLiteral("Ignored DCC offer from ") + nick + QStringLiteral(" to ") +
                      target);
        return;
    }
    const QString fileName = SanitisedFileName(dcc.FileName);
    if (!dcc.Refusal.isEmpty()) {
        log_.AddToLog(QStringLiteral("Error in RequestSend - (") + fileName +
                      QStringLiteral(") \"") + dcc.Refusal + QLatin1Char('"'));
        return;
    }
    if (general_.Settings.dccrelay == 1) {
        Relay(nick, dcc, fileName);
        return;
    }

    // A bot repeats an offer that was not taken at once; the transfer for it is under way.
    if (transfers_.SameOfferLive(nick, dcc.FileName, dcc.Port, dcc.Size)) {
        return;
    }
    if (const QString refusal = Refusal(line, nick, dcc); !refusal.isEmpty()) {
        Refuse({nick, fileName, refusal});
        return;
    }
    // The folder is made when a download first needs it; when it cannot be, nothing is begun.
    if (const QString problem = MakeWritableFolder(general_.Settings.path); !problem.isEmpty()) {
        Refuse({nick, fileName, QStringLiteral("the download folder cannot be used: ") + problem});
        return;
    }
    Take(b, nick, dcc, fileName, SenderAddress(line), asked);
}

void DccOffers::Refuse(const RefusedOffer& refused) {
    log_.AddToLog(RefusedOfferText(refused));
    emit OfferRefused(refused);
}

// The offer passed every check: a transfer begins, resuming a partial file when there is one:
// the file the user chose for the pack, else (when the setting says so) the record's partial.
void DccOffers::Take(int b, const QString& nick, const DccLine& dcc, const QString& fileName,
                     const QHostAddress& botAddress, Asked asked) {
    const Settings& settings = general_.Settings;
    GiveWayToTheBot(nick, dcc.FileName);
    TransferStart start = StartOf(b, nick, dcc, fileName);
    start.Unrequested = asked == Asked::OnTheUsersYes;
    // A bot its host shows by an address of the other family than ours reaches us by one we
    // cannot know.
    if (botAddress.protocol() == start.ListenAddress.protocol()) {
        start.BotAddress = botAddress;
    }
    std::optional<ResumableFile> partial =
        start.PackIndex == 0 ? std::nullopt : chosen_.Take(nick, start.PackIndex, dcc.Size);
    start.ChosenPartial = partial.has_value();
    if (!partial && settings.dccresume == 1) {
        const OfferedFile offered{settings.path, fileName, nick, dcc.FileName, dcc.Size};
        partial = FindResumable(offered, downloads_, transfers_);
    }
    if (partial) {
        start.FileName = partial->Name;
        start.ResumePath = partial->Path;
        start.ResumePosition = partial->Length;
    }
    Transfer& transfer = transfers_.TransferAt(transfers_.AllocateTransferSlot());
    transfer.Begin(start);
    WarnOfDiskSpace();
    if (partial) {
        AskResume(transfer);
    } else if (dcc.Passive()) {
        AnswerPassive(transfer);
    }
}

// A new file for the offer, with the bot's request under way that it answers.
TransferStart DccOffers::StartOf(int b, const QString& nick, const DccLine& dcc,
                                 const QString& fileName) const {
    const BotEntry& bot = tables_.BotTable[b];
    const int p = FindQueuedPack(bot);
    const PackEntry& pack = bot.Packs[p];
    return TransferStart{.Nick = nick,
                         .OfferedName = dcc.FileName,
                         .FileName = fileName,
                         .Folder = general_.Settings.path,
                         .Address = dcc.Address,
                         .Port = dcc.Port,
                         .Size = dcc.Size,
                         .Token = dcc.Token,
                         .BotIndex = b,
                         .PackIndex = p,
                         .PackName = pack.Description,
                         .QueueRow = pack.QueueRow,
                         .ListenAddress = ListenAddress()};
}

// The bot offers again what a broken transfer was receiving: that transfer, which writes nothing
// any more, gives way, so that the new one continues its partial.
void DccOffers::GiveWayToTheBot(const QString& nick, const QString& offeredName) {
    for (Transfer& transfer : transfers_.Transfers()) {
        if (transfer.Phase() == TransferPhase::Broken &&
            transfer.Record().Nick.compare(nick, Qt::CaseInsensitive) == 0 &&
            transfer.Record().OfferedName == offeredName) {
            transfer.Release();
        }
    }
}

// Why an offer is not taken; empty when it is.
QString DccOffers::Refusal(const QString& line, const QString& nick, const DccLine& dcc) const {
    // A bot far away offering the user's own machine (or its neighbours) points the client at
    // services that are not the bot's; a bot on such an address itself may.
    if (!dcc.Passive() && NearbyOnly(QHostAddress(dcc.Address))) {
        const QString host = SenderHost(line);
        const bool botNearby = host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
                               NearbyOnly(QHostAddress(host));
        if (!botNearby) {
            return QStringLiteral("the address ") + dcc.Address +
                   QStringLiteral(" is a local one, and the bot is not");
        }
    }
    if (transfers_.SlotsHeld(nick) >= kMostPerBot) {
        return QString::number(kMostPerBot) +
               QStringLiteral(" transfers from this bot are already under way");
    }
    if (transfers_.SlotsHeld() >= kMostLive) {
        return QString::number(kMostLive) + QStringLiteral(" transfers are already under way");
    }
    return {};
}

void DccOffers::Relay(const QString& nick, const DccLine& dcc, const QString& fileName) {
    const QString& relayNick = general_.Settings.dccrelaynick;
    output_.Send(CtcpLine(relayNick, QStringLiteral("DCC SEND ") + DccName(fileName) +
                                         QLatin1Char(' ') + dcc.Tail),
                 nick);
    output_.Send(
        QStringLiteral("notice ") + relayNick + QStringLiteral(" :DCC relaying from ") + nick,
        nick);
    log_.AddToLog(fileName + QStringLiteral(" from ") + nick +
                  QStringLiteral(" auto-forwarded to ") + relayNick);
}

// The resume request names the file as the bot offered it, so that the bot finds its offer.
void DccOffers::AskResume(const Transfer& transfer) {
    const TransferRecord& r = transfer.Record();
    log_.AddToLog(QStringLiteral("Requesting resume of ") + r.FileName);
    QString text = QStringLiteral("DCC RESUME ") + DccName(r.OfferedName) + QLatin1Char(' ') +
                   QString::number(r.Port) + QLatin1Char(' ') + QString::number(r.ResumePosition);
    if (!r.Token.isEmpty()) {
        text += QLatin1Char(' ') + r.Token;
    }
    SendOwn(transfer, text);
}

// A passive bot connects to us: it is told where the transfer listens.
void DccOffers::AnswerPassive(const Transfer& transfer) {
    const quint16 port = transfer.ListeningPort();
    if (port == 0) {
        return;  // nowhere to listen: the window says so, and the time-out ends it
    }
    const TransferRecord& r = transfer.Record();
    SendOwn(transfer, QStringLiteral("DCC SEND ") + DccName(r.OfferedName) + QLatin1Char(' ') +
                          OurAddress() + QLatin1Char(' ') + QString::number(port) +
                          QLatin1Char(' ') + QString::number(r.FileSize) + QLatin1Char(' ') +
                          r.Token);
}

// The address a passive bot is to connect to, as DCC writes it: IPv4 as one number, IPv6 as
// text.
QString DccOffers::OurAddress() const {
    const QHostAddress address = AnnouncedAddress();
    bool isIpv4 = false;
    const quint32 number = address.toIPv4Address(&isIpv4);
    return isIpv4 ? QString::number(number) : address.toString();
}

// The setting names it; else it is our end of the server connection.
QHostAddress DccOffers::AnnouncedAddress() const {
    const QHostAddress address(general_.Settings.dccaddress.trimmed());
    return address.isNull() ? serverConnection_.LocalAddress() : address;
}

// The announced address, when this machine has it; an address the setting names that it does
// not have is a router's, which forwards to our end of the server connection.
QHostAddress DccOffers::ListenAddress() const {
    const QHostAddress announced = AnnouncedAddress();
    return OnThisMachine(announced) ? announced : serverConnection_.LocalAddress();
}

void DccOffers::Accept(const QString& nick, const DccLine& dcc) {
    if (!dcc.Refusal.isEmpty()) {
        return;
    }
    for (Transfer& transfer : transfers_.Transfers()) {
        const TransferRecord& r = transfer.Record();
        // Only a transfer that asked for this resume and waits for its answer may connect.
        const bool asked = transfer.Phase() == TransferPhase::AwaitingAccept && r.Nick == nick &&
                           r.OfferedName == dcc.FileName && r.Port == dcc.Port &&
                           r.Token == dcc.Token;
        if (!asked) {
            continue;
        }
        if (dcc.Size != r.ResumePosition) {
            transfer.Refuse(QStringLiteral("Resume of ") + r.FileName +
                            QStringLiteral(" refused: ") + nick +
                            QStringLiteral(" accepted it at ") + QString::number(dcc.Size) +
                            QStringLiteral(", not at ") + QString::number(r.ResumePosition));
            return;
        }
        transfer.Accept();
        if (!r.Token.isEmpty()) {
            AnswerPassive(transfer);
        }
        return;
    }
}

void DccOffers::WarnOfDiskSpace() {
    const qint64 outstanding = transfers_.OutstandingBytes();
    const qint64 freeSpace = GetFreeDiskSpace(general_.Settings.path);
    if (outstanding > freeSpace) {
        diskSpace_.Show(outstanding, freeSpace);
    }
}

QString DccOffers::CtcpLine(const QString& nick, const QString& text) {
    return QStringLiteral("PRIVMSG ") + nick + QStringLiteral(" :") + CtcpQuoted(text);
}

// The line is wanted while the transfer still waits as it did when the line was made: once it
// has ended, or the bot has answered, the line would only confuse the bot.
void DccOffers::SendOwn(const Transfer& transfer, const QString& text) {
    const quint64 serial = transfer.Record().Serial;
    const TransferPhase phase = transfer.Phase();
    output_.SendOwn(CtcpLine(transfer.Record().Nick, text), [&transfer, serial, phase] {
        return transfer.Record().Serial == serial && transfer.Phase() == phase;
    });
}
