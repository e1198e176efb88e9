// Feeds the server connection's intake a burst of pack lists (by default 50 bots answering with
// 2,000 packs each: 100,000 offers) through the real dispatch, with server PINGs among them, and
// prints how fast the lines are worked off, the longest tick, the longest wait of a PING for its
// PONG, the peak memory, how often the program wakes up once it is connected and idle, and the
// processor time it takes meanwhile (a wait that spins shows there).
// The lines have the form iroffer 1.4 sends (recorded in tests/fixtures/transcripts), with the
// bots' names and pack numbers made up. The sender is held back as the network would hold it: it
// tops up what the socket holds only while that is below a kernel-sized buffer; a PING's wait is
// counted from when it enters that buffer.
//
// With --high-pack N, every bot also lists a pack numbered N (as a hostile bot may), which sets
// the bound of its pack table that high. The channel's names come in one line as long as one line
// can carry them, else in as few as can, and the program says so.
//
//   intake_benchmark [--bots N] [--packs N] [--high-pack N]
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "client/Client.h"
#include "platform/Clock.h"
#include "session/LineIntake.h"
#include "support/ProcessStatus.h"
#include "support/RecordingNotifier.h"
#include "support/RecordingSoundPlayer.h"
#include "support/ScriptedSocket.h"
#include "support/TestEnvironment.h"
#include "support/TestProfile.h"

namespace {

constexpr qsizetype kSenderBufferBytes = 4 * 1024 * 1024;
constexpr int kLinesBetweenPings = 1000;

// The peak resident memory of this process, in MB.
double PeakMemoryMb() {
    return static_cast<double>(std::max<qint64>(ProcessStatusKiB("VmHWM"), 0)) / 1024.0;
}

// The processor time of this process so far, in seconds.
double ProcessorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

QByteArray BotName(int bot) {
    return "XDCC|Bench" + QByteArray::number(bot);
}

QByteArray PackLine(const QByteArray& from, int bot, int pack) {
    return from + "\x02#" + QByteArray::number(pack) + " \x02 " + QByteArray::number(pack % 97) +
           "x [" + QByteArray::number(pack % 900 + 1) + "K] bench-bot" + QByteArray::number(bot) +
           "-file-" + QByteArray::number(pack) + ".bin\r\n";
}

// The pack list of one bot as iroffer sends it, formatting codes included.
QByteArray PackList(int bot, int packs, int highPack) {
    const QByteArray from = ":" + BotName(bot) + "!~bench@127.0.0.1 NOTICE Tester :";
    QByteArray list = from + "\x02**\x02 " + QByteArray::number(packs) +
                      " packs \x02**\x02  1 of 2 slots open, Min: 20.0KB/s\r\n" + from +
                      "\x02**\x02 To request a file, type \"/msg " + BotName(bot) +
                      " xdcc send #x\" \x02**\x02\r\n";
    for (int pack = 1; pack <= packs; ++pack) {
        list += PackLine(from, bot, pack);
    }
    if (highPack > packs) {
        list += PackLine(from, bot, highPack);
    }
    return list + from + "Total Offered: 1.2 GB  Total Transferred: 0.00 MB\r\n";
}

// Counts the timer events the whole program receives.
class WakeUpCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Timer) {
            ++count;
        }
        return QObject::eventFilter(watched, event);
    }
    int count = 0;
};

struct Load {
    int bots = 50;
    int packs = 2000;
    int highPack = 0;
    // Packs each bot lists.
    int Listed() const { return packs + (highPack > packs ? 1 : 0); }
};

Load ParseLoad(const QCoreApplication& app) {
    QCommandLineParser parser;
    const QCommandLineOption botsOption(QStringLiteral("bots"), QStringLiteral("Bots."),
                                        QStringLiteral("n"), QStringLiteral("50"));
    const QCommandLineOption packsOption(QStringLiteral("packs"), QStringLiteral("Packs a bot."),
                                         QStringLiteral("n"), QStringLiteral("2000"));
    const QCommandLineOption highPackOption(QStringLiteral("high-pack"),
                                            QStringLiteral("A pack number every bot lists too."),
                                            QStringLiteral("n"), QStringLiteral("0"));
    parser.addOptions({botsOption, packsOption, highPackOption});
    parser.addHelpOption();
    parser.process(app);
    return {parser.value(botsOption).toInt(), parser.value(packsOption).toInt(),
            parser.value(highPackOption).toInt()};
}

// The server's stream: the welcome, the bots in the channel's names, then their lists with a
// PING every kLinesBetweenPings lines.
struct Stream {
    QByteArray bytes;
    int lines = 0;
    int pings = 0;
    int namesLines = 0;
    // Where each PING starts, to time its wait from when it reaches the socket.
    std::vector<qsizetype> pingAt;
};

// The names reply of the channel: the bots in as few lines as the intake takes whole.
QList<QByteArray> NamesLines(int bots) {
    const QByteArray start = ":irc.test 353 Tester = #lab :";
    QList<QByteArray> lines{start};
    for (int bot = 1; bot <= bots; ++bot) {
        const QByteArray name = BotName(bot);
        if (lines.back().size() + 1 + name.size() + 2 > LineIntake::kMaxLineLength) {
            lines.append(start);
        }
        lines.back() += (lines.back().size() > start.size() ? " " : "") + name;
    }
    return lines;
}

Stream MakeStream(const Load& load) {
    Stream stream{":irc.test 001 Tester :Welcome\r\n", 1, 0, 0, {}};
    for (const QByteArray& names : NamesLines(load.bots)) {
        stream.bytes += names + "\r\n";
        ++stream.lines;
        ++stream.namesLines;
    }
    for (int bot = 1; bot <= load.bots; ++bot) {
        for (const QByteArray& line : PackList(bot, load.packs, load.highPack).split('\n')) {
            if (line.isEmpty()) {
                continue;
            }
            stream.bytes += line + "\n";
            if (++stream.lines % kLinesBetweenPings == 0) {
                stream.bytes += "PING :" + QByteArray::number(++stream.pings) + "\r\n";
                ++stream.lines;
            }
        }
    }
    for (qsizetype at = stream.bytes.indexOf("\nPING :"); at >= 0;
         at = stream.bytes.indexOf("\nPING :", at + 1)) {
        stream.pingAt.push_back(at + 1);
    }
    return stream;
}

struct IntakeFigures {
    double seconds = 0;
    qint64 longestTickMs = 0;
    qint64 longestPingWaitMs = 0;
    int pongs = 0;
};

// Drives the intake as its timer would, topping the socket up as a sender would.
IntakeFigures WorkOff(Client& client, ScriptedSocket& socket, const Stream& stream) {
    IntakeFigures figures;
    QElapsedTimer total;
    total.start();
    qsizetype fed = 0;
    std::vector<qint64> pingFedAt;
    const QByteArray& bytes = stream.bytes;
    while (fed < bytes.size() || client.intake.WaitingLineCount() > 0) {
        if (fed < bytes.size() && socket.incoming.size() < kSenderBufferBytes) {
            const qsizetype chunk =
                std::min(bytes.size() - fed, kSenderBufferBytes - socket.incoming.size());
            fed += chunk;
            while (pingFedAt.size() < stream.pingAt.size() &&
                   stream.pingAt[pingFedAt.size()] < fed) {
                pingFedAt.push_back(total.elapsed());
            }
            socket.Receive(bytes.mid(fed - chunk, chunk));
        }
        QElapsedTimer tick;
        tick.start();
        client.intake.ServerDataCheckerTick();
        figures.longestTickMs = std::max(figures.longestTickMs, tick.elapsed());
        for (const QString& sent : socket.TakeSentLines()) {
            if (sent.startsWith(QLatin1String("PONG ")) &&
                figures.pongs < static_cast<int>(pingFedAt.size())) {
                figures.longestPingWaitMs =
                    std::max(figures.longestPingWaitMs,
                             total.elapsed() - pingFedAt[static_cast<size_t>(figures.pongs++)]);
            }
        }
    }
    figures.seconds = static_cast<double>(total.elapsed()) / 1000.0;
    return figures;
}

// Until the paced queue has sent the channel join (30 s at most), waiting in the event loop: a
// look every 50 ms, never a spin.
void WaitForTheJoin(const Client& client) {
    QElapsedTimer settling;
    settling.start();
    QTimer look;
    look.setInterval(50);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (client.view.CommandsList.IsEmpty() || settling.elapsed() >= 30000) {
            QCoreApplication::quit();
        }
    });
    look.start();
    QCoreApplication::exec();
}

// Connected and idle, once the paced queue has sent the channel join: the program's wake-ups a
// second over two seconds.
double IdleWakeUpsASecond(QCoreApplication& app, const Client& client) {
    WaitForTheJoin(client);
    WakeUpCounter wakeUps;
    app.installEventFilter(&wakeUps);
    QTimer::singleShot(2000, &app, &QCoreApplication::quit);
    QCoreApplication::exec();
    app.removeEventFilter(&wakeUps);
    return (wakeUps.count - 1) / 2.0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Load load = ParseLoad(app);

    QTemporaryDir dataDir;
    const SystemClock clock;
    RecordingNotifier notifier;
    RecordingSoundPlayer sounds;
    TestEnvironment environment(
        clock, notifier, sounds,
        {.dataFolder = dataDir.path(), .sockets = TestEnvironment::Sockets::Scripted});
    Client client(environment.Build());
    ScriptedSocket* const socket = environment.server;
    client.StartUp();
    ApplyTestProfile(client, TestProfile{});
    client.general.Settings.passive = 1;  // nothing is asked: the lists come as they are fed
    client.link.ConnectButtonClick();
    socket->Open();

    const Stream stream = MakeStream(load);
    const IntakeFigures figures = WorkOff(client, *socket, stream);
    const int offers = client.tables.NextOfferRow - 1;
    const double workedCpu = ProcessorSeconds();
    QElapsedTimer afterwards;
    afterwards.start();
    const double wakeUps = IdleWakeUpsASecond(app, client);
    const double idleSeconds = static_cast<double>(afterwards.elapsed()) / 1000.0;
    const double idleCpu = ProcessorSeconds() - workedCpu;

    const int expected = load.bots * load.Listed();
    if (stream.namesLines > 1) {
        std::printf("names of the %d bots in %d lines (one line carries %lld characters)\n",
                    load.bots, stream.namesLines,
                    static_cast<long long>(LineIntake::kMaxLineLength));
    }
    std::printf("offers shown:                  %d of %d\n", offers, expected);
    std::printf("lines handled:                 %d (%d PINGs among them)\n", stream.lines,
                stream.pings);
    std::printf("time to work them off:         %.2f s\n", figures.seconds);
    std::printf("lines per second:              %.0f\n",
                stream.lines / std::max(figures.seconds, 0.001));
    std::printf("longest tick:                  %lld ms\n",
                static_cast<long long>(figures.longestTickMs));
    std::printf("longest wait of a PING:        %lld ms (%d PONGs)\n",
                static_cast<long long>(figures.longestPingWaitMs), figures.pongs);
    std::printf("peak memory:                   %.0f MB\n", PeakMemoryMb());
    std::printf("wake-ups a second, idle:       %.1f\n", wakeUps);
    std::printf("processor time after the run:  %.2f s in %.1f s\n", idleCpu, idleSeconds);
    // Figures are printed, never judged; the offers are: every pack must have arrived.
    return offers == expected && figures.pongs == stream.pings ? 0 : 1;
}
