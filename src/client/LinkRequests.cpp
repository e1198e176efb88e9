/*
 * Carries out pack links one pack at a time. A link the user agreed to is split into entries of
 * wanted_, and the front entry moves from Waiting through its request, queue and transfer to Done
 * or Failed. The timer drives the stages that wait for time to pass, through Step; the On methods
 * bring in what requests, transfers, checks and notices report, filtered by Following and
 * Receiving so that they touch the front pack alone. Each pack leaves through Finish, which wakes
 * the timer for the next one or, after the last, restores the server settings and emits AllEnded.
 */
#include "client/LinkRequests.h"

#include <QStringList>
#include <algorithm>
#include <utility>

#include "offers/BotDetection.h"
#include "offers/Channels.h"
#include "offers/OfferParsing.h"
#include "offers/Tables.h"
#include "platform/Clock.h"
#include "platform/Notifier.h"
#include "platform/TcpSocket.h"
#include "queues/QueueTable.h"
#include "queues/RequestMoves.h"
#include "queues/RequestStates.h"
#include "queues/Requests.h"
#include "session/AppLog.h"
#include "session/General.h"
#include "session/ServerLink.h"
#include "transfers/Transfer.h"
#include "transfers/TransferChecks.h"
#include "transfers/TransferOutcomes.h"

namespace {

// A link the peer closed, or that failed, reads closing or error until it is closed.
bool IsDown(const TcpSocket& socket) {
    const int state = socket.State();
    return state == TcpSocket::sckClosed || state == TcpSocket::sckClosing ||
           state == TcpSocket::sckError;
}

bool SameNick(const QString& one, const QString& other) {
    return one.compare(other, Qt::CaseInsensitive) == 0;
}

}  // namespace

LinkRequests::LinkRequests(const Parts& parts)
    : log_(parts.log),
      general_(parts.general),
      tables_(parts.tables),
      requests_(parts.requests),
      queueTable_(parts.queueTable),
      botDetection_(parts.botDetection),
      channels_(parts.channels),
      offerParsing_(parts.offerParsing),
      link_(parts.link),
      serverConnection_(parts.serverConnection),
      notifier_(parts.notifier),
      clock_(parts.clock) {
    // Each step sets the next wait itself, so the timer must not repeat.
    linkTimer_.setSingleShot(true);
    connect(&linkTimer_, &QTimer::timeout, this, &LinkRequests::LinkTimerTick);
}

void LinkRequests::TakeText(const QString& text) {
    const XdccLinkParse parsed = ParseXdccLink(text);
    if (!parsed.Link) {
        log_.AddToLog(QStringLiteral("Not a pack link: ") + parsed.Error);
        return;
    }
    // A page or another program wrote this link: nothing connects, joins or downloads before
    // the user says so.
    const XdccLink link = *parsed.Link;
    // The link is captured by value, since the answer may come after this method has returned.
    notifier_.AskYesNo(LinkQuestion(link), MessageIcon::Exclamation, QStringLiteral("Pack link"),
                       [this, link](bool yes) {
                           if (yes) {
                               Take(link);
                           }
                       });
}

// Spells out everything the link would cause, so that the user can judge it: packs 3 and 5 read
// "packs #3, #5 of", followed by the bot, channel, host and port.
QString LinkQuestion(const XdccLink& link) {
    QStringList packs;
    for (const int number : link.Packs) {
        packs << QStringLiteral("#") + QString::number(number);
    }
    return QStringLiteral("A link asks for ") +
           (link.Packs.size() == 1 ? QStringLiteral("pack ") : QStringLiteral("packs ")) +
           packs.join(QStringLiteral(", ")) + QStringLiteral(" of ") + link.Bot +
           QStringLiteral(" on ") + link.Channel + QStringLiteral(" at ") + link.Host +
           QLatin1Char(':') + QString::number(link.Port) +
           (link.Tls ? QStringLiteral(" (TLS)") : QString()) +
           QStringLiteral(". Connect, join and download?");
}

void LinkRequests::Take(const XdccLink& link) {
    Settings& settings = general_.Settings;
    if (!settings.ChannelNames.contains(link.Channel, Qt::CaseInsensitive)) {
        // The texts belong to the channel names by position, so their lengths are made equal
        // first. With three names and one text the list grows to three, and "dcc" then lands in
        // fourth place beside the new channel.
        general_.ChannelBotTexts.resize(settings.ChannelNames.size());
        settings.ChannelNames << link.Channel;
        general_.ChannelBotTexts << QStringLiteral("dcc");
    }
    botDetection_.WantBot(link.Bot, link.Channel);
    for (const int number : link.Packs) {
        // Packs 3 and 5 become two entries behind those already waiting, each with its own stage
        // and counts of repeats.
        Wanted wanted;
        wanted.Channel = link.Channel;
        wanted.State.Bot = link.Bot;
        wanted.State.Number = number;
        wanted_.push_back(wanted);
    }
    ConnectWhenNeeded(link);
    JoinWhenNeeded(link.Channel);
    // The first step comes from the timer, so no pack is requested within this call.
    Wake();
}

void LinkRequests::ConnectWhenNeeded(const XdccLink& link) {
    Settings& settings = general_.Settings;
    // A connection in use, or one about to be retried, is kept even when the link names another
    // host; the difference is only logged.
    if (!IsDown(serverConnection_) || link_.ReconnectPending()) {
        if (settings.server.compare(link.Host, Qt::CaseInsensitive) != 0) {
            log_.AddToLog(QStringLiteral("Connected to ") + settings.server +
                          QStringLiteral(": the link's server ") + link.Host +
                          QStringLiteral(" is not used"));
        }
        return;
    }
    // Saved once until restored: at a second connect the settings may already hold a link's
    // server, and saving that would lose the profile's.
    if (!profileServer_) {
        profileServer_ = ServerAddress{settings.server, settings.port, settings.tls};
    }
    const LinkTarget target = TargetOf({link.Host, link.Port, link.Tls}, *profileServer_);
    linkServer_ = target.Server;
    settings.server = target.Server.Host;
    settings.port = target.Server.Port;
    settings.tls = target.Server.Tls;
    settings.withoutLogin = !target.WithLogin;
    // Comes last, so that the connection is made with the settings written above.
    link_.ConnectButtonClick();
}

// The next Connect or reconnect goes to the profile's server again, with its login; settings
// the user applied meanwhile are theirs and stay.
void LinkRequests::RestoreProfileServer() {
    Settings& settings = general_.Settings;
    // Emptied on every path, so that the next link saves the settings afresh.
    const std::optional<ServerAddress> profile = std::exchange(profileServer_, std::nullopt);
    // All three must still be what ConnectWhenNeeded wrote; a changed port alone is enough to
    // leave the settings as they are.
    const bool stillTheLinks = settings.server == linkServer_.Host &&
                               settings.port == linkServer_.Port && settings.tls == linkServer_.Tls;
    if (!profile || !stillTheLinks) {
        return;
    }
    settings.server = profile->Host;
    settings.port = profile->Port;
    settings.tls = profile->Tls;
    settings.withoutLogin = false;
}

void LinkRequests::JoinWhenNeeded(const QString& channel) {
    // Index 0 means the channel is not in the table. Before the welcome no join is sent from here;
    // Take has already added the channel to the settings.
    if (welcomed_ && FindChannel(tables_.ChannelTable, channel) == 0) {
        channels_.JoinChannel(channel);
    }
}

void LinkRequests::NoteConnecting() {
    // Joins seen on the previous connection do not count on the new one, so the wait for a bot
    // starts over.
    welcomed_ = false;
    joinedMs_.clear();
}

void LinkRequests::NoteWelcomed() {
    welcomed_ = true;
}

void LinkRequests::Wake() {
    WakeIn(0);
}

void LinkRequests::WakeIn(qint64 ms) {
    const int wait = static_cast<int>(std::max<qint64>(0, ms));
    // The earlier wake-up wins: with 500 ms left, a wait of 2000 changes nothing and one of 100
    // restarts the timer. Waking too early does no harm, because the steps measure the elapsed
    // time themselves and set the remaining wait.
    if (!linkTimer_.isActive() || linkTimer_.remainingTime() > wait) {
        linkTimer_.start(wait);
    }
}

void LinkRequests::LinkTimerTick() {
    if (wanted_.empty()) {
        linkTimer_.stop();
        return;
    }
    // Packs behind the front one stay untouched until Finish removes it.
    Step(wanted_.front());
}

void LinkRequests::Step(Wanted& wanted) {
    // Without a connection nothing more comes of a request; a transfer goes on by itself.
    if (wanted.State.Stage != LinkedPack::Phase::Receiving && wanted.DownloadedMs < 0 &&
        IsDown(serverConnection_) && !link_.ReconnectPending()) {
        // Said with why the connection ended, where the link knows it.
        const QString why = link_.EndReason();
        Fail(wanted, QStringLiteral("No connection to ") + general_.Settings.server +
                         (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
        return;
    }
    // A pack that is queued, or still receiving its file, has no step here: events move it on.
    if (wanted.State.Stage == LinkedPack::Phase::Waiting) {
        StepWaiting(wanted);
    } else if (wanted.State.Stage == LinkedPack::Phase::Requested) {
        StepRequested(wanted);
    } else if (wanted.DownloadedMs >= 0) {
        StepDownloaded(wanted);
    }
}

// Checks in turn whether the channel can be joined, whether the bot is there and whether the
// request could be made. While the channel is not yet joined it returns without setting the timer,
// so the next step depends on another wake-up.
void LinkRequests::StepWaiting(Wanted& wanted) {
    const qint64 now = clock_.MonotonicMs();
    const int c = FindChannel(tables_.ChannelTable, wanted.Channel);
    // An empty status stands for a channel missing from the table as well, and both mean to wait.
    // A status other than "Pending" or "Joined" ends the pack and is given as the reason.
    const QString status = c == 0 ? QString() : tables_.ChannelTable[c].Status;
    if (!status.isEmpty() && status != QLatin1String("Pending") &&
        status != QLatin1String("Joined")) {
        Fail(wanted,
             QStringLiteral("Could not join ") + wanted.Channel + QStringLiteral(": ") + status);
        return;
    }
    const QString channel = wanted.Channel.toLower();
    // The bot's time starts at the first step that finds the channel joined. Later packs on the
    // same channel share that start, so they do not wait again for a bot that is missing.
    if (status == QLatin1String("Joined") && !joinedMs_.contains(channel)) {
        joinedMs_.insert(channel, now);
    }
    const int b = FindBot(tables_.BotTable, wanted.State.Bot);
    if (b == 0 || !tables_.BotTable[b].Present) {
        if (!joinedMs_.contains(channel)) {
            return;
        }
        const qint64 waited = now - joinedMs_.value(channel);
        if (waited > kBotWaitMs) {
            Fail(wanted, wanted.State.Bot + QStringLiteral(" is not on ") + wanted.Channel);
            return;
        }
        // The test above is strict, hence the extra millisecond: at exactly kBotWaitMs the timer
        // is set to 1, not to 0, and the next step finds the time over.
        WakeIn(kBotWaitMs + 1 - waited);
        return;
    }
    // The link names the bot and its pack: that stands for the list it was not asked for.
    if (!tables_.BotTable[b].Responded) {
        offerParsing_.NoteFirstResponse(b);
    }
    // The stage is still Waiting during this call, so Following ignores whatever the request
    // reports meanwhile. The outcome is read from the pack's entry afterwards.
    requests_.RequestPackNumber(b, wanted.State.Number);
    const PackEntry& pack = tables_.BotTable[b].Packs[wanted.State.Number];
    if (!pack.Request.Queued && pack.Request.QueueStatus != QueueStatuses::LocallyQueued) {
        Fail(wanted, QStringLiteral("The request could not be made"));
        return;
    }
    wanted.RequestedMs = now;
    Change(wanted, LinkedPack::Phase::Requested);
    WakeIn(kAnswerWaitMs);
}

// Nothing the client knows has come of the request: no queue notice, no offer.
void LinkRequests::StepRequested(Wanted& wanted) {
    // A known transfer or a queue status other than Unknown ends the watch for an answer. A pack
    // asked for again after a broken transfer keeps its Serial, so it is not timed here either.
    const int b = FindBot(tables_.BotTable, wanted.State.Bot);
    if (wanted.Serial != 0 || wanted.RequestedMs < 0 || b == 0 ||
        tables_.BotTable[b].Packs[wanted.State.Number].Request.QueueStatus !=
            QueueStatuses::Unknown) {
        return;
    }
    const qint64 now = clock_.MonotonicMs();
    const qint64 waited = now - wanted.RequestedMs;
    if (waited < kAnswerWaitMs) {
        WakeIn(kAnswerWaitMs - waited);
        return;
    }
    // Asks counts the repeats without the first request, so the bot is asked at most
    // kMostReRequests + 1 times, with a full wait after each.
    if (wanted.Asks >= kMostReRequests) {
        Fail(wanted, QStringLiteral("No answer from ") + wanted.State.Bot +
                         QStringLiteral(" to the request of #") +
                         QString::number(wanted.State.Number));
        return;
    }
    ++wanted.Asks;
    wanted.RequestedMs = now;
    requests_.AskAgain(b, wanted.State.Number);
    WakeIn(kAnswerWaitMs);
}

// The file is down: done once the bot's notice, where it sends one, and its check are over.
void LinkRequests::StepDownloaded(Wanted& wanted) {
    // A good check is enough even without a notice; a notice is enough only when it announced no
    // check.
    if (wanted.State.Verified || (wanted.Noticed && !wanted.CheckDue)) {
        Finish(wanted);
        return;
    }
    if (wanted.Noticed) {
        return;  // the check's verdict ends it
    }
    const QString bot = wanted.State.Bot.toLower();
    const auto known = sendsNotices_.constFind(bot);
    // This bot has let an earlier file pass without a notice, so waiting for one would only delay
    // the end.
    if (known != sendsNotices_.cend() && !*known) {
        Finish(wanted);
        return;
    }
    const qint64 bound = known != sendsNotices_.cend() ? kKnownSenderNoticeMs : kLateChecksumMs;
    const qint64 waited = clock_.MonotonicMs() - wanted.DownloadedMs;
    if (waited >= bound) {
        // Silence is remembered only for a bot not yet known, and its next file is done at once. A
        // known sender that misses one notice stays a sender, and a later notice sets the entry to
        // true again.
        if (known == sendsNotices_.cend()) {
            sendsNotices_.insert(bot, false);
        }
        Finish(wanted);
        return;
    }
    WakeIn(bound - waited);
}

LinkRequests::Wanted* LinkRequests::Following(const QString& nick) {
    // A waiting pack has not been asked for yet, so news from its bot belongs to some other
    // request and gives null, as an empty list does.
    if (wanted_.empty() || wanted_.front().State.Stage == LinkedPack::Phase::Waiting ||
        !SameNick(wanted_.front().State.Bot, nick)) {
        return nullptr;
    }
    return &wanted_.front();
}

LinkRequests::Wanted* LinkRequests::Following(const TransferRecord& record) {
    Wanted* wanted = Following(record.Nick);
    // The number must match too, since one bot may be sending several packs.
    return wanted && record.PackIndex == wanted->State.Number ? wanted : nullptr;
}

// The transfer whose end counts is the one the pack last saw taking its file: an earlier
// transfer of the same pack, or its late check, is not this request's.
LinkRequests::Wanted* LinkRequests::Receiving(const TransferRecord& record) {
    Wanted* wanted = Following(record);
    return wanted && wanted->Serial == record.Serial ? wanted : nullptr;
}

void LinkRequests::OnRequestMoved(int b, int p) {
    const BotEntry& bot = tables_.BotTable[b];
    Wanted* wanted = Following(bot.Nick);
    // Once the file is down, later moves of the request cannot change the pack.
    if (!wanted || p != wanted->State.Number || wanted->DownloadedMs >= 0) {
        return;
    }
    const RequestState& request = bot.Packs[p].Request;
    if (RequestEndedWithoutFile(request.QueueStatus)) {
        Fail(*wanted, request.QueueStatus);
        return;
    }
    // A queue notice that comes during the transfer must not move the pack back to Queued.
    if (request.QueueStatus != QueueStatuses::QueuedOnBot ||
        wanted->State.Stage == LinkedPack::Phase::Receiving) {
        return;
    }
    LinkedPack& state = wanted->State;
    // An unknown place or length is shown as 0.
    const int place = request.QueuePlace == kNoQueuePlace ? 0 : request.QueuePlace;
    const int length = request.QueueLength == kNoQueuePlace ? 0 : request.QueueLength;
    // Repeated notices stay silent: place 4 of 10 reported twice emits one change, and 3 of 10
    // emits the next.
    if (state.Stage != LinkedPack::Phase::Queued || state.QueuePlace != place ||
        state.QueueLength != length) {
        state.QueuePlace = place;
        state.QueueLength = length;
        Change(*wanted, LinkedPack::Phase::Queued);
    }
}

void LinkRequests::OnTransferProgress(const Transfer& transfer) {
    const TransferRecord& record = transfer.Record();
    // Looked up with Following, because this is where the pack takes on the Serial that Receiving
    // later compares. A new transfer of the same pack thereby replaces the earlier one.
    Wanted* wanted = Following(record);
    if (!wanted || wanted->DownloadedMs >= 0) {
        return;
    }
    LinkedPack& state = wanted->State;
    // Must be worked out before TakeProgress overwrites the values compared here.
    const bool moved = state.Stage != LinkedPack::Phase::Receiving ||
                       state.Position != record.Position || state.FileName != record.FileName;
    wanted->Serial = record.Serial;
    TakeProgress(*wanted, record);
    if (moved) {
        Change(*wanted, LinkedPack::Phase::Receiving);
    }
}

void LinkRequests::TakeProgress(Wanted& wanted, const TransferRecord& record) {
    wanted.State.FileName = record.FileName;
    wanted.State.Size = record.FileSize;
    wanted.State.Position = record.Position;
}

void LinkRequests::OnTransferEnded(const TransferOutcome& outcome) {
    Wanted* wanted = Receiving(outcome.Record);
    if (!wanted || wanted->DownloadedMs >= 0) {
        return;
    }
    TakeProgress(*wanted, outcome.Record);
    if (outcome.What != TransferOutcome::Kind::Arrived) {
        Fail(*wanted, outcome.Reason);
        return;
    }
    // The file is down but the pack not yet done: StepDownloaded decides whether a notice or a
    // check is still to come. From now on progress, breaks and request moves are ignored for it.
    wanted->DownloadedMs = clock_.MonotonicMs();
    wanted->State.Position = wanted->State.Size;
    StepDownloaded(*wanted);
}

void LinkRequests::OnTransferBroken(Transfer& transfer) {
    const TransferRecord& record = transfer.Record();
    Wanted* wanted = Receiving(record);
    if (!wanted || wanted->DownloadedMs >= 0) {
        return;
    }
    TakeProgress(*wanted, record);
    const QString lost = ConnectionLostText(record);
    // A broken transfer is not the end until the repeats are used up. They are counted for the
    // pack, not for each transfer.
    if (wanted->ReRequests >= kMostReRequests) {
        Fail(*wanted, lost);
        return;
    }
    ++wanted->ReRequests;
    log_.AddToLog(lost + QStringLiteral(" of ") + record.FileName + QStringLiteral(": asking ") +
                  record.Nick + QStringLiteral(" again (") + QString::number(wanted->ReRequests) +
                  QStringLiteral(" of ") + QString::number(kMostReRequests) + QLatin1Char(')'));
    // The phase is read right after the signal, so the handler has to run within the emit and not
    // be queued.
    emit ReRequestWanted(transfer);
    // A request that could not go out (no server, no bot) leaves the transfer as it was.
    if (transfer.Phase() == TransferPhase::Broken) {
        Fail(*wanted, lost);
        return;
    }
    Change(*wanted, LinkedPack::Phase::Requested);
}

void LinkRequests::OnFileChecked(const FileVerdict& verdict) {
    Wanted* wanted = Receiving(verdict.Record);
    if (!wanted) {
        return;
    }
    // A verdict other than Verified fails the pack, even when the file itself arrived.
    if (verdict.What != FileVerdict::Kind::Verified) {
        Fail(*wanted, VerdictText(verdict));
        return;
    }
    // The verdict may come before the transfer's end is reported; it is then kept here, and
    // StepDownloaded finds it when the end comes.
    wanted->State.Verified = true;
    if (wanted->DownloadedMs >= 0) {
        Finish(*wanted);
    }
}

void LinkRequests::OnCompletionNoticed(const CompletionNotice& notice) {
    // Recorded before the pack is looked up: a notice about some other file also shows that this
    // bot sends them.
    sendsNotices_.insert(notice.Nick.toLower(), true);
    Wanted* wanted = Following(notice.Nick);
    // Serial 0 is a notice tied to no transfer. Without this test it would match a pack that has
    // not seen a transfer yet, whose Serial is 0 as well.
    if (!wanted || notice.Serial == 0 || wanted->Serial != notice.Serial) {
        return;
    }
    wanted->Noticed = true;
    wanted->CheckDue = notice.CheckFollows;
    if (wanted->DownloadedMs >= 0) {
        StepDownloaded(*wanted);
    }
}

// An offer this client did not take: nothing will arrive, and the request is ended here, so that
// the bot's next pack is not held behind it.
void LinkRequests::OnOfferRefused(const RefusedOffer& refused) {
    Wanted* wanted = Following(refused.Nick);
    if (!wanted) {
        return;
    }
    // The bot and the number are read before Fail, which removes the entry that wanted points to.
    const int b = FindBot(tables_.BotTable, wanted->State.Bot);
    const int number = wanted->State.Number;
    Fail(*wanted, RefusedOfferText(refused));
    // An unknown bot, or a number beyond its table, has no request to end.
    if (b != 0 && number <= tables_.BotTable[b].PacksUpperBound()) {
        queueTable_.Apply(b, number, RequestMoves::OfferNotTaken());
    }
}

void LinkRequests::Change(Wanted& wanted, LinkedPack::Phase stage) {
    wanted.State.Stage = stage;
    emit PackChanged(wanted.State);
}

void LinkRequests::Fail(Wanted& wanted, const QString& reason) {
    wanted.State.Reason = reason;
    wanted.State.Stage = LinkedPack::Phase::Failed;
    // Stays false until the list is empty: when pack 3 fails and pack 5 arrives, AllEnded still
    // reports false.
    allArrived_ = false;
    Finish(wanted);
}

// The next pack is taken up once the event that ended this one is over.
void LinkRequests::Finish(Wanted& wanted) {
    // Fail comes through here too, and its stage must survive.
    if (wanted.State.Stage != LinkedPack::Phase::Failed) {
        wanted.State.Stage = LinkedPack::Phase::Done;
    }
    // Copied because pop_front destroys the entry that wanted refers to; callers must not use it
    // after this. The entry is gone before the signal, so a handler sees the list without it.
    const LinkedPack ended = wanted.State;
    wanted_.pop_front();
    emit PackChanged(ended);
    // Tested after the signal, as a handler may have added packs meanwhile.
    if (!wanted_.empty()) {
        Wake();
        return;
    }
    linkTimer_.stop();
    RestoreProfileServer();
    // Read and reset before the signal, so that a link taken by its handler starts with a fresh
    // result.
    const bool allArrived = allArrived_;
    allArrived_ = true;
    emit AllEnded(allArrived);
}
