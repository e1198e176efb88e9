// A long run against the real server and bots, for what only time shows: for the minutes given
// (30 by default) it downloads from each bot in turn its small, medium and 20 MiB files, checks
// every file byte for byte against the bot's and removes it, and half-way restarts the server and
// Debian's iroffer. It reports the transfers, the failures, its own memory and its descriptors
// after the first round, before the restarts and at the end, and exits 0 only when every file
// arrived exact. scripts/soak builds and runs it.
#include <cstdio>
#include <filesystem>
#include <optional>

#include <QElapsedTimer>

#include "e2e/Downloads.h"
#include "support/ProcessStatus.h"

namespace {

constexpr int kDefaultMinutes = 30;
constexpr qint64 kMsPerMinute = 60000;
// What a round waits for the slowest of its downloads: a bot's answer, the file and its check.
constexpr int kRoundWaitMs = kWaitMs + kNoticeWaitMs;
// The lines of the client's log kept in a failure's reason.
constexpr qsizetype kReasonLines = 12;
const QString kJoined = QStringLiteral("Joined ");

void Print(const QString& text) {
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// The bots as the download tests know them, with the nicks of their clients.
struct Targets : DownloadFromRealBots {
    using DownloadFromRealBots::Dinoex;
    using DownloadFromRealBots::Iroffer;
};

// What this process holds: its resident memory and its open descriptors (the count includes the
// one that reads the list, the same at every look).
struct Usage {
    qint64 residentKiB = -1;
    qint64 descriptors = -1;

    static Usage Now() { return {ResidentKiB(), Descriptors()}; }
    bool Known() const { return residentKiB > 0 && descriptors > 0; }

private:
    static qint64 ResidentKiB() { return ProcessStatusKiB("VmRSS"); }
    static qint64 Descriptors() {
        std::error_code error;
        std::filesystem::directory_iterator entries("/proc/self/fd", error);
        if (error) {
            return -1;
        }
        return std::distance(begin(entries), end(entries));
    }
};

// What the run has seen so far.
struct Tally {
    int transfers = 0;
    QStringList failures;
    // Files that arrived exact after the client had to try again by itself.
    QStringList retried;

    // The totals, and each failure and retry since the report before.
    void Report(const QString& when, const Usage& usage, qint64 elapsedMs) {
        Print(QStringLiteral("== %1 (%2 min): %3 transfers byte-exact, %4 failures, %5 retried by "
                             "the client; VmRSS %6 KiB, %7 open descriptors")
                  .arg(when)
                  .arg(static_cast<double>(elapsedMs) / kMsPerMinute, 0, 'f', 1)
                  .arg(transfers)
                  .arg(failures.size())
                  .arg(retried.size())
                  .arg(usage.residentKiB)
                  .arg(usage.descriptors));
        for (const QString& failure : failures.mid(failuresReported_)) {
            Print(QStringLiteral("   failure: ") + failure);
        }
        for (const QString& retry : retried.mid(retriedReported_)) {
            Print(QStringLiteral("   retried: ") + retry);
        }
        failuresReported_ = failures.size();
        retriedReported_ = retried.size();
    }

private:
    qsizetype failuresReported_ = 0;
    qsizetype retriedReported_ = 0;
};

QString PercentChange(qint64 from, qint64 to) {
    return QStringLiteral("%1%2 %")
        .arg(to >= from ? "+" : "")
        .arg(static_cast<double>(to - from) * 100.0 / static_cast<double>(from), 0, 'f', 1);
}

// One bot's downloads: each round requests the next file of the turn, and the round's end checks
// it against the bot's and removes it.
class BotSoak {
public:
    BotSoak(const BotUnderTest& target, quint16 port)
        : nick_(target.nick), bot_(target.bot), d_(target, port) {
        Settings& settings = d_.client().general.Settings;
        // As a user has them: the client comes back to the server and continues broken files.
        settings.reconnect = true;
        settings.dccresume = 1;
        settings.autoresume = 1;
    }

    bool Connect() { return d_.Connect(); }
    const QString& Nick() const { return nick_; }
    XdccBot& peer() { return bot_; }
    Downloader& downloader() { return d_; }
    int LogCount() { return d_.client().view.LogList.Count(); }
    // The log lines since the given count, without their time.
    QStringList LogSince(int start) {
        QStringList lines = d_.client().view.LogList.Items().mid(start);
        for (QString& line : lines) {
            line.remove(0, 6);
        }
        return lines;
    }

    void Begin() {
        static const QStringList kTurn = {kSmall, kMedium, kLarge};
        file_ = kTurn[turn_++ % kTurn.size()];
        logStart_ = LogCount();
        connectionsBefore_ = d_.gleaner().wire.dccConnectionBytes.size();
        const int p = d_.PackOf(file_);
        requested_ = p != 0;
        if (requested_) {
            d_.Request(p);
        }
    }

    // The client has had its last word on the file: checked, found damaged, or unreadable; or
    // there was nothing to ask for.
    bool Ended() {
        if (!requested_) {
            return true;
        }
        const QStringList ends = {QStringLiteral("MD5 verified: ") + file_,
                                  QStringLiteral("MD5 mismatch for ") + file_,
                                  QStringLiteral("Could not check ") + file_};
        for (const QString& line : LogSince(logStart_)) {
            for (const QString& end : ends) {
                if (line.startsWith(end)) {
                    return true;
                }
            }
        }
        return false;
    }

    void Conclude(Tally& tally) {
        const QString problem = Problem();
        const QString what = nick_ + QLatin1Char(' ') + file_;
        QFile::remove(d_.Received(file_));
        if (!problem.isEmpty()) {
            tally.failures << what + QStringLiteral(": ") + problem;
            return;
        }
        tally.transfers += 1;
        const size_t connections = d_.gleaner().wire.dccConnectionBytes.size() - connectionsBefore_;
        if (connections != 1) {
            tally.retried << QStringLiteral("%1 over %2 connections: %3")
                                 .arg(what)
                                 .arg(connections)
                                 .arg(LogSince(logStart_).join(QStringLiteral(" | ")));
        }
    }

private:
    // Why the file is not the bot's, byte for byte; empty when it is.
    QString Problem() {
        const QStringList lines = LogSince(logStart_);
        const QString recent = lines.mid(lines.size() - kReasonLines).join(QStringLiteral(" | "));
        if (!requested_) {
            return QStringLiteral("the bot's list has no such file");
        }
        if (!Ended()) {
            return QStringLiteral("no end within %1 s; the client's log: ")
                       .arg(kRoundWaitMs / 1000) +
                   recent;
        }
        if (lines.filter(QStringLiteral("MD5 verified: ") + file_).isEmpty()) {
            return QStringLiteral("the client's check failed: ") + recent;
        }
        if (lines.filter(QStringLiteral("Successfully downloaded ") + file_ + " at ").isEmpty()) {
            return QStringLiteral("verified, but no success logged: ") + recent;
        }
        const QString received = d_.Received(file_);
        const qint64 size = QFileInfo(received).size();
        if (size != d_.SizeOf(file_)) {
            return QStringLiteral("%1 bytes received of %2").arg(size).arg(d_.SizeOf(file_));
        }
        const QByteArray got = Sha256Of(received);
        const QByteArray want = Sha256Of(d_.Original(file_));
        if (got.isEmpty() || got != want) {
            return QStringLiteral("SHA-256 %1, the bot's %2")
                .arg(QString::fromLatin1(got), QString::fromLatin1(want));
        }
        return {};
    }

    const QString nick_;
    XdccBot& bot_;
    Downloader d_;
    size_t turn_ = 0;
    QString file_;
    bool requested_ = false;
    int logStart_ = 0;
    size_t connectionsBefore_ = 0;
};

using Soakers = std::vector<std::unique_ptr<BotSoak>>;

// One file from every bot at once, each checked and removed.
void RunRound(Soakers& soakers, Tally& tally) {
    for (auto& soaker : soakers) {
        soaker->Begin();
    }
    WaitUntil(
        [&] {
            return std::all_of(soakers.begin(), soakers.end(),
                               [](const auto& soaker) { return soaker->Ended(); });
        },
        kRoundWaitMs);
    for (auto& soaker : soakers) {
        soaker->Conclude(tally);
    }
}

void RunUntil(Soakers& soakers, Tally& tally, const QElapsedTimer& clock, qint64 endMs) {
    while (clock.elapsed() < endMs) {
        RunRound(soakers, tally);
    }
}

// Every client is back on the restarted server with its bot's whole list, and every bot has
// joined again (one that takes a request before it has seen its own join offers a wrong address).
bool BackOnTheServer(Soakers& soakers, const std::vector<int>& logStarts,
                     const std::vector<qsizetype>& joinsBefore, QString* error) {
    for (size_t i = 0; i < soakers.size(); ++i) {
        BotSoak& soaker = *soakers[i];
        const auto reconnecting = [&] {
            return !soaker.LogSince(logStarts[i])
                        .filter(QStringLiteral("Attempting connect to"))
                        .isEmpty();
        };
        const auto joined = [&] { return soaker.peer().Log().count(kJoined) > joinsBefore[i]; };
        if (!WaitUntil(reconnecting, kWaitMs) || !soaker.downloader().WaitForList() ||
            !WaitUntil(joined, kWaitMs)) {
            *error = soaker.Nick() + QStringLiteral(" not back after the server's restart: ") +
                     soaker.downloader().Diagnostics();
            return false;
        }
    }
    return true;
}

bool RestartServer(LabPeers& peers, Soakers& soakers, QString* error) {
    std::vector<int> logStarts;
    std::vector<qsizetype> joinsBefore;
    for (auto& soaker : soakers) {
        logStarts.push_back(soaker->LogCount());
        joinsBefore.push_back(soaker->peer().Log().count(kJoined));
    }
    return peers.server.Restart(error) && BackOnTheServer(soakers, logStarts, joinsBefore, error);
}

// The bot is stopped, seen gone by its client, and started again with the same packs.
bool RestartBot(BotSoak& soaker, QString* error) {
    const auto present = [&soaker] {
        const BotEntry* bot = soaker.downloader().Bot();
        return bot != nullptr && bot->Present;
    };
    soaker.peer().Stop();
    if (!WaitUntil([&] { return !present(); }, kWaitMs)) {
        *error = soaker.Nick() + QStringLiteral(" still present when stopped");
        return false;
    }
    if (!soaker.peer().Restart(error)) {
        return false;
    }
    const auto joined = [&soaker] { return soaker.peer().Log().contains(kJoined); };
    if (!WaitUntil(present, kWaitMs) || !WaitUntil(joined, kWaitMs)) {
        *error = soaker.Nick() + QStringLiteral(" not back after its restart: ") +
                 soaker.downloader().Diagnostics();
        return false;
    }
    return true;
}

// The server restarted, then the first bot, each waited for until everything is back.
bool Restarted(LabPeers& peers, Soakers& soakers, const QElapsedTimer& clock, QString* error) {
    BotSoak& restarted = *soakers.front();
    qint64 startMs = clock.elapsed();
    Print(QStringLiteral("Restarting the server on port %1").arg(peers.server.Port()));
    if (!RestartServer(peers, soakers, error)) {
        return false;
    }
    Print(QStringLiteral("Every client and bot back after %1 s; restarting %2")
              .arg((clock.elapsed() - startMs) / 1000)
              .arg(restarted.Nick()));
    startMs = clock.elapsed();
    if (!RestartBot(restarted, error)) {
        return false;
    }
    Print(QStringLiteral("%1 back after %2 s")
              .arg(restarted.Nick())
              .arg((clock.elapsed() - startMs) / 1000));
    return true;
}

// The clients for the bots that run; empty when one does not connect.
Soakers Connected(LabPeers& peers) {
    std::vector<BotUnderTest> targets = {Targets::Iroffer()};
    if (peers.dinoFailure.isEmpty()) {
        targets.push_back(Targets::Dinoex());
    } else {
        Print(QStringLiteral("iroffer-dinoex left out: ") + peers.dinoFailure);
    }
    Soakers soakers;
    for (const BotUnderTest& target : targets) {
        soakers.push_back(std::make_unique<BotSoak>(target, peers.server.Port()));
        if (!soakers.back()->Connect()) {
            Print(target.nick + QStringLiteral(" gave no list: ") +
                  soakers.back()->downloader().Diagnostics());
            return {};
        }
    }
    return soakers;
}

int Soak(LabPeers& peers, int minutes) {
    Soakers soakers = Connected(peers);
    if (soakers.empty()) {
        return 1;
    }
    Print(QStringLiteral("Soaking for %1 min with %2 bots").arg(minutes).arg(soakers.size()));
    Tally tally;
    QElapsedTimer clock;
    clock.start();
    const qint64 totalMs = minutes * kMsPerMinute;
    RunRound(soakers, tally);
    tally.Report(QStringLiteral("start"), Usage::Now(), clock.elapsed());
    RunUntil(soakers, tally, clock, totalMs / 2);
    const Usage middle = Usage::Now();
    tally.Report(QStringLiteral("middle"), middle, clock.elapsed());

    QString error;
    if (Restarted(peers, soakers, clock, &error)) {
        // At least one round after the restarts, however long they took to come back.
        RunRound(soakers, tally);
        RunUntil(soakers, tally, clock, totalMs);
    } else {
        tally.failures << QStringLiteral("restart: ") + error;
    }
    const Usage end = Usage::Now();
    tally.Report(QStringLiteral("end"), end, clock.elapsed());
    if (!middle.Known() || !end.Known()) {
        Print(QStringLiteral("cannot read /proc/self/status or /proc/self/fd"));
        return 1;
    }
    Print(QStringLiteral("== change from middle to end: VmRSS %1, open descriptors %2")
              .arg(PercentChange(middle.residentKiB, end.residentKiB),
                   PercentChange(middle.descriptors, end.descriptors)));
    const bool passed = tally.failures.isEmpty() && tally.transfers > 0;
    Print(passed ? QStringLiteral("PASSED") : QStringLiteral("FAILED"));
    return passed ? 0 : 1;
}

std::optional<int> MinutesFrom(const QStringList& arguments) {
    if (arguments.size() < 2) {
        return kDefaultMinutes;
    }
    bool number = false;
    const int minutes = arguments[1].toInt(&number);
    if (arguments.size() > 2 || !number || minutes < 1) {
        return std::nullopt;
    }
    return minutes;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::optional<int> minutes = MinutesFrom(app.arguments());
    if (!minutes) {
        Print(QStringLiteral("usage: soak [MINUTES]  (a whole number, 1 or more; 30 by default)"));
        return 2;
    }
    LabPeers& peers = *LabPeers::Instance();
    peers.SetUp();
    const int status = peers.failure.isEmpty() ? Soak(peers, *minutes) : 1;
    if (!peers.failure.isEmpty()) {
        Print(QStringLiteral("The peers did not start: ") + peers.failure);
    }
    peers.TearDown();
    return status;
}
