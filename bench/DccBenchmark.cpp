// Receives one generated file (1 GiB by default) over DCC on 127.0.0.1, in turn by two receivers,
// the order reversed every other round:
//   (a) a minimal receiver written here: a blocking socket, 64 KiB reads, pwrite, and a 4-byte
//       acknowledgement after every read;
//   (b) Gleaner's own transfer code, with its transfer window shown (offscreen platform) and the
//       main window's event loop running, to the transfer's end.
// The sender (--sender) is one of the benchmark's own processes, streaming the file with sendfile
// or sending as the bots' main loop does, or a real bot (Debian's iroffer 1.4 or iroffer-dinoex)
// on an ngircd of its own, asked for its packs by a small IRC client of the benchmark's.
// Each receiver runs in a process of its own, so its CPU time and peak memory are its own, and
// times its data phase itself, from the connection to the last byte written, so that the figures
// do not depend on who sends; "to done" runs on to the moment the file is finished (for Gleaner
// its transfer's arrival, checks included; for (a) the close of its file).
// Before each round the source file is written afresh, and before each run it is synced and
// dropped from the page cache, so that neither receiver finds it left warm or dirty by the other.
// Printed per receiver: MB/s of the data phase, CPU seconds per GB, peak memory, last byte to
// done, MB/s to done, and the ratios of (b) to (a) in the same round (the medians of an odd
// number of rounds); every received file's SHA-256 is checked against the original. With
// --parallel N, N transfers run at once (N senders, or N packs of the bot) and each receiver takes
// all N together; Gleaner's longest event-loop stall is printed too.
//
// With --sender-cpus the senders (the bot and its server) run on CPUs of their own, as a remote
// bot's CPU is not the receiver's; without it they share the receiver's.
//
//   dcc_benchmark [--size BYTES] [--rounds N] [--parallel N] [--folder DIR] [--sender-cpus LIST]
//                 [--sender sendfile|bot-loop|iroffer|dinoex] [--dinoex BINARY]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "BotSender.h"
#include "DccSenders.h"
#include "client/Client.h"
#include "platform/Clock.h"
#include "support/RecordingNotifier.h"
#include "support/RecordingSoundPlayer.h"
#include "support/ScriptedSocket.h"
#include "support/TestClient.h"
#include "support/TestEnvironment.h"
#include "support/TestProfile.h"
#include "ui/MainForm.h"
#include "ui/ReceiveWindows.h"

namespace {

// Each read asks for at most this much, and since every read is acknowledged, it also sets the
// least number of acknowledgements: a 1 GiB file needs at least 16,384 of them.
constexpr qint64 kMinimalReadBytes = 64 * 1024;
// The probe's timer fires at this interval, and the interval is taken off every gap it measures,
// so a loop that turns on time scores about zero.
constexpr int kStallProbeMs = 5;

qint64 ClockNs(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

qint64 MonotonicNs() {
    return ClockNs(CLOCK_MONOTONIC);
}

// CPU time of this process so far, user and system, in milliseconds.
double CpuMs() {
    // RUSAGE_SELF adds up all threads of the process, so the threads RunMinimal starts are counted
    // even after they have been joined.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Linux gives ru_maxrss in KiB, which Receive divides by 1024. It is the peak since the process
// started, so it includes start-up and not just the transfers.
long PeakKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// What a receiver says of its data phase, in nanoseconds of the monotonic clock: the first
// connection, the last byte written of all transfers, and the moment the last file was finished.
struct Phases {
    qint64 connectedNs = std::numeric_limits<qint64>::max();
    qint64 lastByteNs = 0;
    qint64 doneNs = 0;

    void Add(qint64 connected, qint64 lastByte, qint64 done) {
        connectedNs = std::min(connectedNs, connected);
        lastByteNs = std::max(lastByteNs, lastByte);
        doneNs = std::max(doneNs, done);
    }
    void Print() const {
        std::printf("connected-ns %lld\nlast-byte-ns %lld\ndone-ns %lld\n",
                    static_cast<long long>(connectedNs), static_cast<long long>(lastByteNs),
                    static_cast<long long>(doneNs));
    }
};

// ---- Receiver (a): the minimal one. ----

// One transfer's times and whether it took every byte.
struct MinimalTransfer {
    qint64 connectedNs = 0;
    qint64 lastByteNs = 0;
    qint64 doneNs = 0;
    bool whole = false;
};

MinimalTransfer ReceiveMinimal(quint16 port, qint64 size, const QString& path) {
    MinimalTransfer transfer;
    const int peer = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("minimal receiver");
        return transfer;
    }
    transfer.connectedNs = MonotonicNs();
    const int file =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> buffer(kMinimalReadBytes);
    qint64 position = 0;
    while (position < size) {
        const ssize_t read = ::read(peer, buffer.data(), buffer.size());
        if (read <= 0) {
            break;
        }
        if (::pwrite(file, buffer.data(), static_cast<size_t>(read), position) != read) {
            break;
        }
        position += read;
        transfer.lastByteNs = MonotonicNs();
        const quint32 ack = htonl(static_cast<quint32>(position & 0xFFFFFFFF));
        if (::write(peer, &ack, sizeof ack) != sizeof ack) {
            break;
        }
    }
    ::close(file);
    transfer.doneNs = MonotonicNs();
    transfer.whole = position == size;
    ::close(peer);
    return transfer;
}

int RunMinimal(qint64 size, const QString& folder, const QList<quint16>& ports) {
    const double cpu = CpuMs();
    std::vector<MinimalTransfer> transfers(static_cast<size_t>(ports.size()));
    std::vector<std::thread> threads;
    for (int i = 0; i < ports.size(); ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("received-%1.bin").arg(i));
        threads.emplace_back([&transfers, i, port = ports[i], size, path] {
            transfers[static_cast<size_t>(i)] = ReceiveMinimal(port, size, path);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    Phases phases;
    qsizetype whole = 0;
    for (const MinimalTransfer& transfer : transfers) {
        phases.Add(transfer.connectedNs, transfer.lastByteNs, transfer.doneNs);
        whole += transfer.whole ? 1 : 0;
    }
    phases.Print();
    std::printf("cpu-ms %.1f\npeak-kb %ld\nstall-ms 0\nsucceeded %lld\n", CpuMs() - cpu, PeakKb(),
                static_cast<long long>(whole));
    return 0;
}

// ---- Receiver (b): Gleaner, its windows shown and its event loop running. ----

// The system's monotonic clock in milliseconds, so that the transfers' own times compare with
// the nanoseconds this program reads.
class MonotonicClock final : public Clock {
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
    qint64 MonotonicMs() const override { return MonotonicNs() / 1'000'000; }
};

// The longest time the event loop went without turning, measured by a short timer; and the CPU
// time its thread had over that interval (the timer's own interval included): what is missing
// from it is time the system gave to other threads and processes.
class StallProbe : public QObject {
public:
    StallProbe() {
        timer_.setInterval(kStallProbeMs);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 now = MonotonicNs();
            const qint64 cpuNow = ClockNs(CLOCK_THREAD_CPUTIME_ID);
            const double gapMs = (now - last_) / 1'000'000.0 - kStallProbeMs;
            if (gapMs > longestMs) {
                longestMs = gapMs;
                longestWorkingMs = (cpuNow - lastCpu_) / 1'000'000.0;
            }
            last_ = now;
            lastCpu_ = cpuNow;
        });
        last_ = MonotonicNs();
        lastCpu_ = ClockNs(CLOCK_THREAD_CPUTIME_ID);
        timer_.start();
    }
    double longestMs = 0;
    double longestWorkingMs = 0;

private:
    QTimer timer_;
    qint64 last_ = 0;
    qint64 lastCpu_ = 0;
};

// The names list and the DCC offers both take their nicks from here, so each offer comes from a
// nick already listed in the channel.
QString BotNick(int i) {
    return QStringLiteral("XDCC|Bench%1").arg(i);
}

int RunGleaner(int argc, char** argv, qint64 size, const QString& folder,
               const QList<quint16>& ports) {
    QApplication app(argc, argv);
    QTemporaryDir dataDir;
    const MonotonicClock clock;
    RecordingNotifier notifier;
    RecordingSoundPlayer sounds;
    TestEnvironment environment(clock, notifier, sounds,
                                {.dataFolder = dataDir.path(),
                                 .downloadFolder = folder,
                                 .sockets = TestEnvironment::Sockets::ScriptedServer});
    Client client(environment.Build());
    ScriptedSocket* const server = environment.server;
    MainForm mainForm(client.view, client.general.Settings);
    ReceiveWindows windows(client.transfers, client.windowActions, &mainForm);
    client.StartUp();
    ApplyTestProfile(client, TestProfile{});
    client.general.Settings.passive = 1;
    mainForm.show();
    client.link.ConnectButtonClick();
    server->Open();
    QStringList bots;
    for (int i = 0; i < ports.size(); ++i) {
        bots << BotNick(i);
    }
    client.dispatcher.DispatchServerLine(QStringLiteral(":irc.test 001 Tester :Welcome"));
    client.dispatcher.DispatchServerLine(QStringLiteral(":irc.test 353 Tester = #lab :") +
                                         bots.join(QLatin1Char(' ')));
    // Each bot answers a request, as a real one does.
    for (const QString& bot : bots) {
        AskForPack(client, bot);
    }
    // A file is finished when its transfer has arrived: written, flushed and checked.
    Phases phases;
    qsizetype arrived = 0;
    QObject::connect(&client.endings, &TransferEndings::TransferEnded, &app,
                     [&](const TransferOutcome& outcome) {
                         if (outcome.What != TransferOutcome::Kind::Arrived) {
                             return;
                         }
                         ++arrived;
                         phases.Add(outcome.Record.StartMs * 1'000'000,
                                    outcome.Record.CompleteMs * 1'000'000, MonotonicNs());
                     });

    StallProbe stalls;
    const double cpu = CpuMs();
    for (int i = 0; i < ports.size(); ++i) {
        client.dispatcher.DispatchServerLine(
            QStringLiteral(":%1!~bench@127.0.0.1 PRIVMSG Tester :\x01"
                           "DCC SEND received-%2.bin 2130706433 %3 %4\x01")
                .arg(BotNick(i))
                .arg(i)
                .arg(ports[i])
                .arg(size));
    }
    // The CPU is counted while data comes in; the transfers then wait out their last seconds and
    // flush their files, and the event loop is watched until they have ended.
    double cpuDone = 0;
    // A transfer has ended once its outcome is told: a success waits for the record too.
    int told = 0;
    QObject::connect(&client.endings, &TransferEndings::TransferEnded, &app,
                     [&told](const TransferOutcome&) { ++told; });
    QTimer done;
    QObject::connect(&done, &QTimer::timeout, &app, [&] {
        bool allIn = true;
        bool allEnded = true;
        for (const Transfer& transfer : client.transfers.Transfers()) {
            allIn = allIn && (!transfer.Record().InUse || !transfer.Live());
            allEnded = allEnded && !transfer.Record().InUse;
        }
        if (allIn && cpuDone == 0) {
            cpuDone = CpuMs();
        }
        if (allEnded && told >= ports.size()) {
            QApplication::quit();
        }
    });
    done.start(20);
    QApplication::exec();
    phases.Print();
    std::printf("cpu-ms %.1f\npeak-kb %ld\nstall-ms %.1f\nstall-working-ms %.1f\nsucceeded %lld\n",
                cpuDone - cpu, PeakKb(), stalls.longestMs, stalls.longestWorkingMs,
                static_cast<long long>(arrived));
    return 0;
}

// ---- The orchestration. ----

struct Run {
    double megabytesPerSecond = 0;
    double cpuSecondsPerGb = 0;
    double peakMb = 0;
    double stallMs = 0;
    double stallWorkingMs = 0;
    double lastByteToDoneS = 0;
    double megabytesPerSecondToDone = 0;
    // True only if the receiver reported every transfer as succeeded and every file has the
    // original's hash.
    bool exact = false;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // With an even count this is the upper of the two middle values, not their mean: 1, 2, 3, 4
    // gives 3. No values give 0.
    return values.empty() ? 0 : values[values.size() / 2];
}

// Finds a figure in the "name value" lines the child processes print: "cpu-ms 12.5" gives 12.5.
// The space after the name keeps one name from matching a longer one. A missing name gives 0, the
// same as a printed zero.
double Value(const QString& output, const QString& name) {
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        if (line.startsWith(name + QLatin1Char(' '))) {
            return line.mid(name.size() + 1).toDouble();
        }
    }
    return 0;
}

// Reads the file through the hash piece by piece, so even a large one is not loaded whole. A file
// that cannot be read gives an empty array, which equals no real digest.
QByteArray Sha256Of(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result() : QByteArray();
}

// Syncs the file and drops it from the page cache, so that the next run reads it as the first
// did; false when it cannot be opened.
bool Settle(const QString& path) {
    const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (file < 0) {
        return false;
    }
    ::fsync(file);
    ::posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED);
    ::close(file);
    return true;
}

// Writes the file of the size afresh, of bytes that do not repeat in short stretches, the same
// bytes each time: in place, so that a bot that offers it by a link keeps offering it, and with
// its modification time kept, so that such a bot takes it as unchanged (its checksums hold).
bool Generate(const QString& path, qint64 size) {
    const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT, 0644);
    if (file < 0) {
        return false;
    }
    struct stat before {};
    ::fstat(file, &before);
    std::vector<quint64> block(128 * 1024);
    const qint64 blockBytes = static_cast<qint64>(block.size() * sizeof(quint64));
    quint64 state = 0x9E3779B97F4A7C15ull;
    bool written = true;
    for (qint64 at = 0; at < size && written; at += blockBytes) {
        for (quint64& word : block) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        const auto length = static_cast<size_t>(std::min(blockBytes, size - at));
        written = ::pwrite(file, block.data(), length, at) == static_cast<ssize_t>(length);
    }
    written = written && ::ftruncate(file, size) == 0;
    if (before.st_size == size) {
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ::futimens(file, times);
    }
    ::close(file);
    return written;
}

enum class SenderKind { Sendfile, BotLoop, Iroffer, Dinoex };

// What a run of the benchmark does, from its options.
struct Plan {
    qint64 size = 0;
    int rounds = 0;
    int transfers = 1;
    QString folder;
    // Where the senders run; empty: where the receivers do.
    QList<int> senderCpus;
    SenderKind sender = SenderKind::Sendfile;
    // The iroffer-dinoex binary.
    QString dinoex;
};

// Holds a child process to the CPUs named, from its start; one that cannot be held there ends
// before it says anything.
void RunOn(QProcess& process, const QList<int>& cpus) {
    if (cpus.isEmpty()) {
        return;
    }
    process.setChildProcessModifier([cpus] {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (const int cpu : cpus) {
            CPU_SET(cpu, &set);
        }
        if (::sched_setaffinity(0, sizeof set, &set) != 0) {
            static constexpr char kText[] = "dcc_benchmark: a sender cannot run on those CPUs\n";
            [[maybe_unused]] const ssize_t told = ::write(STDERR_FILENO, kText, sizeof kText - 1);
            ::_exit(2);
        }
    });
}

// Where a run's transfers come from: the benchmark's own sender processes, one a transfer, or
// the real bot's packs.
class Senders {
public:
    Senders(const Plan& plan, BotSender* bot) : plan_(plan), bot_(bot) {}

    // The ports to connect to; exits the program when the senders cannot offer them.
    QStringList Start(const QString& original) {
        if (bot_) {
            return BotPorts();
        }
        QStringList ports;
        const QString role = plan_.sender == SenderKind::BotLoop ? QStringLiteral("bot-loop")
                                                                 : QStringLiteral("sender");
        for (int i = 0; i < plan_.transfers; ++i) {
            auto sender = std::make_unique<QProcess>();
            RunOn(*sender, plan_.senderCpus);
            sender->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            sender->start(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--role"), role, original});
            sender->waitForReadyRead(10000);
            const QString port =
                QString::fromLatin1(sender->readLine()).section(QLatin1Char(' '), 1).trimmed();
            if (port.isEmpty()) {
                std::fprintf(stderr, "dcc_benchmark: a sender did not start\n");
                std::exit(2);
            }
            ports << port;
            processes_.push_back(std::move(sender));
        }
        return ports;
    }

    // Waits for the receiver, keeping the bot's server connection alive meanwhile, then for the
    // senders.
    void Wait(QProcess& receiver) {
        while (!receiver.waitForFinished(100)) {
            if (bot_) {
                bot_->KeepAlive();
            }
        }
        for (auto& process : processes_) {
            process->waitForFinished(-1);
        }
        processes_.clear();
    }

private:
    QStringList BotPorts() {
        QString error;
        const QList<quint16> offered = bot_->Offer(&error, plan_.transfers);
        if (offered.isEmpty()) {
            std::fprintf(stderr, "dcc_benchmark: %s\n", qPrintable(error));
            std::exit(2);
        }
        QStringList ports;
        for (const quint16 port : offered) {
            ports << QString::number(port);
        }
        return ports;
    }

    const Plan& plan_;
    BotSender* const bot_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

Run Receive(const QString& receiver, const QString& original, const QByteArray& sha256,
            const Plan& plan, Senders& senders) {
    const QString& folder = plan.folder;
    Settle(original);
    const QStringList ports = senders.Start(original);
    QProcess receiving;
    receiving.start(
        QCoreApplication::applicationFilePath(),
        QStringList{QStringLiteral("--role"), receiver, QString::number(plan.size), folder} +
            ports);
    senders.Wait(receiving);
    const QString report = QString::fromLatin1(receiving.readAllStandardOutput());
    const double connected = Value(report, QStringLiteral("connected-ns"));
    const double lastByte = Value(report, QStringLiteral("last-byte-ns"));
    const double done = Value(report, QStringLiteral("done-ns"));
    Run run;
    const double bytes = static_cast<double>(plan.size) * plan.transfers;
    run.megabytesPerSecond = bytes / 1e6 / std::max((lastByte - connected) / 1e9, 1e-9);
    run.megabytesPerSecondToDone = bytes / 1e6 / std::max((done - connected) / 1e9, 1e-9);
    run.lastByteToDoneS = std::max(0.0, (done - lastByte) / 1e9);
    run.cpuSecondsPerGb = Value(report, QStringLiteral("cpu-ms")) / 1000.0 / (bytes / 1e9);
    run.peakMb = Value(report, QStringLiteral("peak-kb")) / 1024.0;
    run.stallMs = Value(report, QStringLiteral("stall-ms"));
    run.stallWorkingMs = Value(report, QStringLiteral("stall-working-ms"));
    run.exact = Value(report, QStringLiteral("succeeded")) == plan.transfers;
    for (int i = 0; i < plan.transfers; ++i) {
        const QString received = QDir(folder).filePath(QStringLiteral("received-%1.bin").arg(i));
        run.exact = run.exact && Sha256Of(received) == sha256;
        QFile::remove(received);
    }
    return run;
}

void PrintRun(const char* name, const Run& run, const char* ending) {
    std::printf(
        "  %-11s %8.0f MB/s  %6.2f CPU s/GB  %6.1f MB peak  %7.1f ms longest stall "
        "(%4.1f ms CPU)  %6.2f s last byte to done  %8.1f MB/s to done  %s\n",
        name, run.megabytesPerSecond, run.cpuSecondsPerGb, run.peakMb, run.stallMs,
        run.stallWorkingMs, run.lastByteToDoneS, run.megabytesPerSecondToDone, ending);
    std::fflush(stdout);
}

Run MedianRun(const std::vector<Run>& runs) {
    const auto median = [&runs](double Run::*field) {
        std::vector<double> values;
        for (const Run& run : runs) {
            values.push_back(run.*field);
        }
        return Median(values);
    };
    Run middle;
    for (double Run::*field :
         {&Run::megabytesPerSecond, &Run::cpuSecondsPerGb, &Run::peakMb, &Run::stallMs,
          &Run::stallWorkingMs, &Run::lastByteToDoneS, &Run::megabytesPerSecondToDone}) {
        middle.*field = median(field);
    }
    return middle;
}

const char* SenderName(SenderKind kind) {
    switch (kind) {
        case SenderKind::Sendfile:
            return "a sendfile sender";
        case SenderKind::BotLoop:
            return "a sender paced as the bots' loop";
        case SenderKind::Iroffer:
            return "iroffer 1.4";
        case SenderKind::Dinoex:
            return "iroffer-dinoex";
    }
    return "";
}

// The ratios of (b) to (a) in each round.
struct Ratios {
    std::vector<double> speed;
    std::vector<double> cpu;
    std::vector<double> speedToDone;

    void Add(const Run& gleaner, const Run& minimal) {
        speed.push_back(gleaner.megabytesPerSecond / minimal.megabytesPerSecond);
        cpu.push_back(gleaner.cpuSecondsPerGb / minimal.cpuSecondsPerGb);
        speedToDone.push_back(gleaner.megabytesPerSecondToDone / minimal.megabytesPerSecondToDone);
    }
};

int Orchestrate(const Plan& plan, BotSender* bot) {
    const QString original = QDir(plan.folder).filePath(QStringLiteral("original.bin"));
    std::printf("%d round(s), %d transfer(s) of %lld bytes at once, from %s\n", plan.rounds,
                plan.transfers, static_cast<long long>(plan.size), SenderName(plan.sender));
    Senders senders(plan, bot);
    std::vector<Run> minimal;
    std::vector<Run> gleaner;
    Ratios ratios;
    bool exact = true;
    for (int round = 0; round < plan.rounds; ++round) {
        std::printf("round %d\n", round + 1);
        if (!Generate(original, plan.size)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(original));
            return 2;
        }
        const QByteArray sha256 = Sha256Of(original);
        const QStringList order =
            round % 2 == 0 ? QStringList{QStringLiteral("minimal"), QStringLiteral("gleaner")}
                           : QStringList{QStringLiteral("gleaner"), QStringLiteral("minimal")};
        for (const QString& receiver : order) {
            const Run run = Receive(receiver, original, sha256, plan, senders);
            (receiver == QLatin1String("minimal") ? minimal : gleaner).push_back(run);
            PrintRun(receiver == QLatin1String("minimal") ? "(a) minimal" : "(b) Gleaner", run,
                     run.exact ? "byte-exact" : "DIFFERS");
            exact = exact && run.exact;
        }
        ratios.Add(gleaner.back(), minimal.back());
    }
    std::printf("medians of %d round(s)\n", plan.rounds);
    PrintRun("(a) minimal", MedianRun(minimal), "");
    PrintRun("(b) Gleaner", MedianRun(gleaner), "");
    std::printf(
        "Gleaner / minimal, same round: %.2f of the speed, %.2f of the CPU per GB, %.3f of the "
        "speed to done\n",
        Median(ratios.speed), Median(ratios.cpu), Median(ratios.speedToDone));
    std::printf("received files: %s\n", exact ? "all byte-exact" : "SOME DIFFER");
    return exact ? 0 : 1;
}

// Starts the real bot the plan names; 77 (the exit code of a skipped test) when it is not
// installed, 2 when it does not start, 0 when it runs.
int StartBot(const Plan& plan, const QString& original, std::unique_ptr<BotSender>& bot) {
    const bool dinoex = plan.sender == SenderKind::Dinoex;
    if (dinoex ? plan.dinoex.isEmpty() : !ProgramAvailable(QStringLiteral("iroffer"))) {
        std::printf("dcc_benchmark: skipped: %s\n",
                    dinoex ? "no iroffer-dinoex (give its binary with --dinoex or GLEANER_DINOEX)"
                           : "Debian's iroffer is not installed");
        return 77;
    }
    // The bot offers the source file by links: it is there before the bot starts.
    if (!Generate(original, plan.size)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(original));
        return 2;
    }
    bot = std::make_unique<BotSender>(dinoex ? XdccBot::Kind::Dinoex : XdccBot::Kind::Iroffer,
                                      dinoex ? plan.dinoex : QString());
    QString error;
    if (!bot->Start(&error, original, plan.transfers)) {
        std::fprintf(stderr, "dcc_benchmark: %s\n", qPrintable(error));
        return 2;
    }
    bot->RunOn(plan.senderCpus);
    return 0;
}

int Benchmark(Plan plan) {
    QTemporaryDir temporary;
    if (plan.folder.isEmpty()) {
        plan.folder = temporary.path();
    }
    std::unique_ptr<BotSender> bot;
    if (plan.sender == SenderKind::Iroffer || plan.sender == SenderKind::Dinoex) {
        const QString original = QDir(plan.folder).filePath(QStringLiteral("original.bin"));
        if (const int started = StartBot(plan, original, bot); started != 0) {
            QFile::remove(original);
            return started;
        }
    }
    const int result = Orchestrate(plan, bot.get());
    bot.reset();
    QFile::remove(QDir(plan.folder).filePath(QStringLiteral("original.bin")));
    return result;
}

// For the receivers, first is 2, as the size and the folder come before the ports. Text that is
// not a valid port number becomes 0.
QList<quint16> PortsFrom(const QStringList& arguments, qsizetype first) {
    QList<quint16> ports;
    for (qsizetype i = first; i < arguments.size(); ++i) {
        ports << arguments[i].toUShort();
    }
    return ports;
}

// The child processes' roles take their arguments as given.
int RunRole(int argc, char** argv) {
    const QByteArray role = argv[2];
    if (role == "sender") {
        return RunSendfileSender(QString::fromLocal8Bit(argv[3]));
    }
    if (role == "bot-loop") {
        return RunBotLoopSender(QString::fromLocal8Bit(argv[3]));
    }
    QStringList arguments;
    for (int i = 3; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const qint64 size = arguments.value(0).toLongLong();
    const QString folder = arguments.value(1);
    if (role == "minimal") {
        return RunMinimal(size, folder, PortsFrom(arguments, 2));
    }
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    return RunGleaner(argc, argv, size, folder, PortsFrom(arguments, 2));
}

// The CPUs of --sender-cpus; false, having said why, when one is not a CPU number.
bool ReadCpus(const QString& list, QList<int>& cpus) {
    for (const QString& cpu : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool read = false;
        const int number = cpu.trimmed().toInt(&read);
        if (!read || number < 0 || number >= CPU_SETSIZE) {
            std::fprintf(stderr, "dcc_benchmark: --sender-cpus takes CPU numbers: %s\n",
                         qPrintable(cpu));
            return false;
        }
        cpus << number;
    }
    return true;
}

// The sender named; false, having said why, when there is none of that name.
bool ReadSender(const QString& name, SenderKind& kind) {
    static const std::pair<const char*, SenderKind> kNames[] = {{"sendfile", SenderKind::Sendfile},
                                                                {"bot-loop", SenderKind::BotLoop},
                                                                {"iroffer", SenderKind::Iroffer},
                                                                {"dinoex", SenderKind::Dinoex}};
    for (const auto& [known, value] : kNames) {
        if (name == QLatin1String(known)) {
            kind = value;
            return true;
        }
    }
    std::fprintf(stderr, "dcc_benchmark: --sender is sendfile, bot-loop, iroffer or dinoex: %s\n",
                 qPrintable(name));
    return false;
}

// An even count has no middle round: one more is run, and said so.
int OddRounds(int asked) {
    const int rounds = std::max(1, asked);
    if (rounds % 2 == 1) {
        return rounds;
    }
    std::printf("dcc_benchmark: %d rounds have no middle one; running %d\n", rounds, rounds + 1);
    return rounds + 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && QByteArray(argv[1]) == "--role") {
        return RunRole(argc, argv);
    }
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("Bytes a file."),
                                        QStringLiteral("bytes"), QStringLiteral("1073741824"));
    const QCommandLineOption roundsOption(QStringLiteral("rounds"),
                                          QStringLiteral("Rounds (an odd number)."),
                                          QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption parallelOption(QStringLiteral("parallel"),
                                            QStringLiteral("Transfers at once."),
                                            QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption folderOption(
        QStringLiteral("folder"), QStringLiteral("Where the files go."), QStringLiteral("folder"));
    const QCommandLineOption senderCpusOption(
        QStringLiteral("sender-cpus"),
        QStringLiteral("CPUs the senders run on (\"2,3\"), as a remote bot's would be its own."),
        QStringLiteral("list"));
    const QCommandLineOption senderOption(
        QStringLiteral("sender"),
        QStringLiteral("Who sends: sendfile, bot-loop (paced as the bots' loop), iroffer "
                       "(Debian's iroffer 1.4) or dinoex (iroffer-dinoex)."),
        QStringLiteral("kind"), QStringLiteral("sendfile"));
    const QCommandLineOption dinoexOption(
        QStringLiteral("dinoex"),
        QStringLiteral("The iroffer-dinoex binary (else GLEANER_DINOEX names it)."),
        QStringLiteral("binary"), qEnvironmentVariable("GLEANER_DINOEX"));
    parser.addOptions({sizeOption, roundsOption, parallelOption, folderOption, senderCpusOption,
                       senderOption, dinoexOption});
    parser.addHelpOption();
    parser.process(app);
    Plan plan{.size = parser.value(sizeOption).toLongLong(),
              .rounds = OddRounds(parser.value(roundsOption).toInt()),
              .transfers = std::max(1, parser.value(parallelOption).toInt()),
              .folder = parser.value(folderOption),
              .senderCpus = {},
              .sender = SenderKind::Sendfile,
              .dinoex = parser.value(dinoexOption)};
    if (!ReadCpus(parser.value(senderCpusOption), plan.senderCpus) ||
        !ReadSender(parser.value(senderOption), plan.sender)) {
        return 2;
    }
    return Benchmark(plan);
}
