#include "client/LinkRequests.h"

#include "offers/BotDetection.h"
#include "offers/Channels.h"
#include "offers/OfferParsing.h"
#include "offers/Tables.h"
#include "platform/Clock.h"
#include "platform/TcpSocket.h"
#include "platform/ViewList.h"
#include "queues/QueueTable.h"
#include "queues/RequestMoves.h"
#include "queues/Requests.h"
#include "session/AppLog.h"
#include "session/General.h"
#include "session/ServerLink.h"
#include "transfers/Transfer.h"
#include "transfers/TransferTable.h"

namespace {

// The request states that end a request without its file.
bool EndsWithoutFile(const QString& status) {
    static const QStringList ending = {
        QueueStatuses::ConnectionLost, QueueStatuses::Timeout,    QueueStatuses::Removed,
        QueueStatuses::Misconfigured,  QueueStatuses::Cancelled,  QueueStatuses::NonStarter,
        QueueStatuses::Failed,         QueueStatuses::CorruptMd5, QueueStatuses::CorruptCrc32,
    };
    return ending.contains(status) || status.startsWith(QLatin1String("< "));
}

// A bot's answer that it will not send the pack.
bool IsRefusal(const QString& notice) {
    return notice.contains(QLatin1String("Invalid Pack Number")) ||
           notice.contains(QLatin1String("Denied")) || notice.contains(QLatin1String("denied"));
}

// A link the peer closed, or that failed, reads closing or error until it is closed.
bool IsDown(const TcpSocket& socket) {
    const int state = socket.State();
    return state == TcpSocket::sckClosed || state == TcpSocket::sckClosing ||
           state == TcpSocket::sckError;
}

QString WithoutStars(const QString& notice) {
    QString text = notice.trimmed();
    while (text.startsWith(QLatin1Char('*'))) {
        text.remove(0, 1);
    }
    return text.trimmed();
}

}  // namespace

LinkRequests::LinkRequests(const Parts& parts)
    : log_(parts.log),
      general_(parts.general),
      tables_(parts.tables),
      logList_(parts.logList),
      requests_(parts.requests),
      queueTable_(parts.queueTable),
      botDetection_(parts.botDetection),
      channels_(parts.channels),
      offerParsing_(parts.offerParsing),
      transfers_(parts.transfers),
      link_(parts.link),
      serverConnection_(parts.serverConnection),
      clock_(parts.clock) {
    linkTimer_.setInterval(kTickMs);
    connect(&linkTimer_, &QTimer::timeout, this, &LinkRequests::LinkTimerTick);
    // A line is appended as an empty row, then given its text.
    connect(&logList_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) {
                for (int row = first.row(); row <= last.row(); ++row) {
                    // Past the "hh:mm " of its time.
                    OnLogLine(logList_.Item(row).mid(6));
                }
            });
}

void LinkRequests::TakeText(const QString& text) {
    const XdccLinkParse parsed = ParseXdccLink(text);
    if (!parsed.Link) {
        log_.AddToLog(QStringLiteral("Not a pack link: ") + parsed.Error);
        return;
    }
    Take(*parsed.Link);
}

void LinkRequests::Take(const XdccLink& link) {
    Settings& settings = general_.Settings;
    if (!settings.ChannelNames.contains(link.Channel, Qt::CaseInsensitive)) {
        general_.ChannelBotTexts.resize(settings.ChannelNames.size());
        settings.ChannelNames << link.Channel;
        general_.ChannelBotTexts << QStringLiteral("dcc");
    }
    botDetection_.WantBot(link.Bot, link.Channel);
    for (const int number : link.Packs) {
        Wanted wanted;
        wanted.Channel = link.Channel;
        wanted.State.Bot = link.Bot;
        wanted.State.Number = number;
        wanted_.push_back(wanted);
    }
    ConnectWhenNeeded(link);
    JoinWhenNeeded(link.Channel);
    linkTimer_.start();
}

void LinkRequests::ConnectWhenNeeded(const XdccLink& link) {
    Settings& settings = general_.Settings;
    if (!IsDown(serverConnection_) || link_.ReconnectPending()) {
        if (settings.server.compare(link.Host, Qt::CaseInsensitive) != 0) {
            log_.AddToLog(QStringLiteral("Connected to ") + settings.server +
                          QStringLiteral(": the link's server ") + link.Host +
                          QStringLiteral(" is not used"));
        }
        return;
    }
    settings.server = link.Host;
    settings.port = link.Port;
    settings.tls = link.Tls;
    link_.ConnectButtonClick();
}

void LinkRequests::JoinWhenNeeded(const QString& channel) {
    if (welcomed_ && FindChannel(tables_.ChannelTable, channel) == 0) {
        channels_.JoinChannel(channel);
    }
}

void LinkRequests::NoteConnecting() {
    welcomed_ = false;
    joinedMs_.clear();
}

void LinkRequests::NoteWelcomed() {
    welcomed_ = true;
}

void LinkRequests::LinkTimerTick() {
    if (wanted_.empty()) {
        linkTimer_.stop();
        return;
    }
    Step(wanted_.front());
}

void LinkRequests::Step(Wanted& wanted) {
    // Without a connection nothing more comes of a request; a transfer goes on by itself.
    if (wanted.State.Stage != LinkedPack::Phase::Receiving && wanted.DownloadedMs < 0 &&
        IsDown(serverConnection_) && !link_.ReconnectPending()) {
        Fail(wanted, QStringLiteral("No connection to ") + general_.Settings.server);
        return;
    }
    if (wanted.State.Stage == LinkedPack::Phase::Waiting) {
        StepWaiting(wanted);
        return;
    }
    Follow(wanted, FindBot(tables_.BotTable, wanted.State.Bot));
}

void LinkRequests::StepWaiting(Wanted& wanted) {
    const qint64 now = clock_.MonotonicMs();
    const int c = FindChannel(tables_.ChannelTable, wanted.Channel);
    const QString status = c == 0 ? QString() : tables_.ChannelTable[c].Status;
    if (!status.isEmpty() && status != QLatin1String("Pending") &&
        status != QLatin1String("Joined")) {
        Fail(wanted,
             QStringLiteral("Could not join ") + wanted.Channel + QStringLiteral(": ") + status);
        return;
    }
    const QString channel = wanted.Channel.toLower();
    if (status == QLatin1String("Joined") && !joinedMs_.contains(channel)) {
        joinedMs_.insert(channel, now);
    }
    const int b = FindBot(tables_.BotTable, wanted.State.Bot);
    if (b == 0 || !tables_.BotTable[b].Present) {
        if (joinedMs_.contains(channel) && now - joinedMs_.value(channel) > kBotWaitMs) {
            Fail(wanted, wanted.State.Bot + QStringLiteral(" is not on ") + wanted.Channel);
        }
        return;
    }
    // The link names the bot and its pack: that stands for the list it was not asked for.
    if (!tables_.BotTable[b].Responded) {
        offerParsing_.NoteFirstResponse(b);
    }
    wanted.RequestedMs = now;
    requests_.RequestPackNumber(b, wanted.State.Number);
    const PackEntry& pack = tables_.BotTable[b].Packs[wanted.State.Number];
    if (!pack.Request.Queued && pack.Request.QueueStatus != QueueStatuses::LocallyQueued) {
        Fail(wanted, QStringLiteral("The request could not be made"));
        return;
    }
    Change(wanted, LinkedPack::Phase::Requested);
}

const TransferRecord* LinkRequests::OwnTransfer(const Wanted& wanted) const {
    const TransferRecord* found = nullptr;
    for (const Transfer& transfer : transfers_.Transfers()) {
        const TransferRecord& r = transfer.Record();
        if (r.Nick.compare(wanted.State.Bot, Qt::CaseInsensitive) != 0 ||
            r.PackIndex != wanted.State.Number) {
            continue;
        }
        if (r.InUse) {
            return &r;
        }
        // An ended one counts when it was connected after the request; the latest of those.
        if (r.StartMs >= wanted.RequestedMs && (!found || r.StartMs > found->StartMs)) {
            found = &r;
        }
    }
    return found;
}

void LinkRequests::Follow(Wanted& wanted, int b) {
    if (b == 0 || wanted.State.Number > tables_.BotTable[b].PacksUpperBound()) {
        return;  // a reconnect rebuilds the tables
    }
    const PackEntry& pack = tables_.BotTable[b].Packs[wanted.State.Number];
    if (wanted.DownloadedMs >= 0) {
        if (clock_.MonotonicMs() - wanted.DownloadedMs >= kLateChecksumMs) {
            Finish(wanted);
        }
        return;
    }
    if (EndsWithoutFile(pack.Request.QueueStatus)) {
        Fail(wanted, pack.Request.QueueStatus);
        return;
    }
    if (const TransferRecord* r = OwnTransfer(wanted); r && r->InUse) {
        LinkedPack& state = wanted.State;
        const bool moved = state.Stage != LinkedPack::Phase::Receiving ||
                           state.Position != r->Position || state.FileName != r->FileName;
        state.FileName = r->FileName;
        state.Size = r->FileSize;
        state.Position = r->Position;
        if (moved) {
            Change(wanted, LinkedPack::Phase::Receiving);
        }
        return;
    }
    if (pack.Request.QueueStatus == QueueStatuses::QueuedOnBot) {
        const int place = pack.Request.QueuePlace == kNoQueuePlace ? 0 : pack.Request.QueuePlace;
        const int length = pack.Request.QueueLength == kNoQueuePlace ? 0 : pack.Request.QueueLength;
        if (wanted.State.Stage != LinkedPack::Phase::Queued || wanted.State.QueuePlace != place ||
            wanted.State.QueueLength != length) {
            wanted.State.QueuePlace = place;
            wanted.State.QueueLength = length;
            Change(wanted, LinkedPack::Phase::Queued);
        }
    }
}

void LinkRequests::OnLogLine(const QString& text) {
    if (wanted_.empty() || wanted_.front().State.Stage == LinkedPack::Phase::Waiting) {
        return;
    }
    Wanted& wanted = wanted_.front();
    LinkedPack& state = wanted.State;
    if (const TransferRecord* r = OwnTransfer(wanted)) {
        state.FileName = r->FileName;
        state.Size = r->FileSize;
        state.Position = r->Position;
    }
    if (TakeRefusal(wanted, text) || state.FileName.isEmpty()) {
        return;
    }
    TakeFileOutcome(wanted, text);
}

// The bot refused the request, or its offer was not taken (its address, the folder): nothing
// will arrive.
bool LinkRequests::TakeRefusal(Wanted& wanted, const QString& text) {
    const LinkedPack& state = wanted.State;
    const QString botSays = state.Bot + QStringLiteral(": ");
    if (text.startsWith(botSays, Qt::CaseInsensitive) && state.FileName.isEmpty() &&
        IsRefusal(text)) {
        ReleaseRefusedRequest(wanted);
        Fail(wanted, WithoutStars(text.mid(botSays.size())));
        return true;
    }
    if (text.startsWith(QLatin1String("Refused DCC offer of ")) &&
        text.contains(QStringLiteral(" from ") + state.Bot + QStringLiteral(": "),
                      Qt::CaseInsensitive)) {
        ReleaseRefusedRequest(wanted);
        Fail(wanted, text);
        return true;
    }
    return false;
}

// The file arrived, was checked, or failed its check.
void LinkRequests::TakeFileOutcome(Wanted& wanted, const QString& text) {
    LinkedPack& state = wanted.State;
    const QString& name = state.FileName;
    if (text.startsWith(QStringLiteral("Successfully downloaded ") + name +
                        QStringLiteral(" at "))) {
        wanted.DownloadedMs = clock_.MonotonicMs();
        state.Position = state.Size;
        if (state.Verified) {
            Finish(wanted);
        }
        return;
    }
    if (text == QStringLiteral("MD5 verified: ") + name ||
        text == QStringLiteral("CRC32 verified: ") + name) {
        state.Verified = true;
        if (wanted.DownloadedMs >= 0) {
            Finish(wanted);
        }
        return;
    }
    for (const QString& start :
         {QStringLiteral("MD5 mismatch for "), QStringLiteral("CRC32 mismatch for "),
          QStringLiteral("Could not check ")}) {
        if (text.startsWith(start + name + QLatin1Char(':'))) {
            Fail(wanted, text);
            return;
        }
    }
}

// A refused request gets no notice that ends it: it is ended here, so that the bot's next pack
// is not held behind it.
void LinkRequests::ReleaseRefusedRequest(const Wanted& wanted) {
    const int b = FindBot(tables_.BotTable, wanted.State.Bot);
    if (b == 0 || wanted.State.Number > tables_.BotTable[b].PacksUpperBound()) {
        return;
    }
    queueTable_.Apply(b, wanted.State.Number, RequestMoves::RefusedByBot());
}

void LinkRequests::Change(Wanted& wanted, LinkedPack::Phase stage) {
    wanted.State.Stage = stage;
    emit PackChanged(wanted.State);
}

void LinkRequests::Fail(Wanted& wanted, const QString& reason) {
    wanted.State.Reason = reason;
    wanted.State.Stage = LinkedPack::Phase::Failed;
    allArrived_ = false;
    Finish(wanted);
}

void LinkRequests::Finish(Wanted& wanted) {
    if (wanted.State.Stage != LinkedPack::Phase::Failed) {
        wanted.State.Stage = LinkedPack::Phase::Done;
    }
    const LinkedPack ended = wanted.State;
    wanted_.pop_front();
    emit PackChanged(ended);
    if (wanted_.empty()) {
        linkTimer_.stop();
        const bool allArrived = allArrived_;
        allArrived_ = true;
        emit AllEnded(allArrived);
    }
}
