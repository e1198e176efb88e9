// Receives one generated file (1 GiB by default) over DCC on 127.0.0.1, in turn by two receivers,
// alternating which goes first from round to round:
//   (a) a minimal receiver written here: a blocking socket, 64 KiB reads, pwrite, and a 4-byte
//       acknowledgement after every read;
//   (b) Gleaner's own transfer code, with its transfer window shown (offscreen platform) and the
//       main window's event loop running, to the transfer's end (the wait after the last block
//       and the flush of the file included in the stall, not in the speed or the CPU).
// The sender is a process of its own that streams the file with sendfile and reads the
// acknowledgements; it times the data phase, from the connection to the last acknowledgement.
// Each receiver runs in a process of its own, so its CPU time and peak memory are its own.
// Printed per receiver: MB/s of the data phase, CPU seconds per GB, peak memory, and the ratio of
// (b) to (a) in the same round (the median of the rounds); every received file's SHA-256 is
// checked against the original. With --parallel N, N senders send at once and each receiver
// takes all N transfers together; Gleaner's longest event-loop stall is printed too.
//
// With --sender-cpus the senders run on CPUs of their own, as a remote bot's CPU is not the
// receiver's; without it they share the receiver's.
//
//   dcc_benchmark [--size BYTES] [--rounds N] [--parallel N] [--folder DIR] [--sender-cpus LIST]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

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

constexpr qint64 kMinimalReadBytes = 64 * 1024;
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
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

long PeakKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// ---- The sender: sendfile to one connection, reading the acknowledgements meanwhile. ----

int RunSender(const QString& path) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("sender");
        return 1;
    }
    std::printf("port %d\n", ntohs(address.sin_port));
    std::fflush(stdout);
    const int peer = ::accept(listener, nullptr, nullptr);
    const qint64 started = MonotonicNs();
    const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    const off_t size = ::lseek(file, 0, SEEK_END);
    ::fcntl(peer, F_SETFL, O_NONBLOCK);
    off_t sent = 0;
    quint32 lastAck = 0;
    unsigned char ack[4];
    int ackBytes = 0;
    const quint32 wanted = static_cast<quint32>(size & 0xFFFFFFFF);
    while (sent < size || lastAck != wanted) {
        pollfd watched{peer, static_cast<short>(POLLIN | (sent < size ? POLLOUT : 0)), 0};
        if (::poll(&watched, 1, 60000) <= 0) {
            break;
        }
        if ((watched.revents & POLLOUT) != 0) {
            ::sendfile(peer, file, &sent, static_cast<size_t>(size - sent));
        }
        if ((watched.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            unsigned char buffer[4096];
            const ssize_t read = ::read(peer, buffer, sizeof buffer);
            if (read <= 0 && errno != EAGAIN) {
                break;
            }
            for (ssize_t i = 0; i < read; ++i) {
                ack[ackBytes++] = buffer[i];
                if (ackBytes == 4) {
                    lastAck = (quint32(ack[0]) << 24) | (quint32(ack[1]) << 16) |
                              (quint32(ack[2]) << 8) | quint32(ack[3]);
                    ackBytes = 0;
                }
            }
        }
    }
    std::printf("start-ns %lld\nend-ns %lld\nsent %lld\n", static_cast<long long>(started),
                static_cast<long long>(MonotonicNs()), static_cast<long long>(sent));
    ::close(peer);
    return lastAck == wanted ? 0 : 1;
}

// ---- Receiver (a): the minimal one. ----

void ReceiveMinimal(quint16 port, qint64 size, const QString& path) {
    const int peer = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("minimal receiver");
        return;
    }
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
        const quint32 ack = htonl(static_cast<quint32>(position & 0xFFFFFFFF));
        if (::write(peer, &ack, sizeof ack) != sizeof ack) {
            break;
        }
    }
    ::close(file);
    ::close(peer);
}

int RunMinimal(qint64 size, const QString& folder, const QList<quint16>& ports) {
    const double cpu = CpuMs();
    std::vector<std::thread> threads;
    for (int i = 0; i < ports.size(); ++i) {
        threads.emplace_back(ReceiveMinimal, ports[i], size,
                             QDir(folder).filePath(QStringLiteral("received-%1.bin").arg(i)));
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::printf("cpu-ms %.1f\npeak-kb %ld\nstall-ms 0\nsucceeded %lld\n", CpuMs() - cpu, PeakKb(),
                static_cast<long long>(ports.size()));
    return 0;
}

// ---- Receiver (b): Gleaner, its windows shown and its event loop running. ----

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

QString BotNick(int i) {
    return QStringLiteral("XDCC|Bench%1").arg(i);
}

int RunGleaner(int argc, char** argv, qint64 size, const QString& folder,
               const QList<quint16>& ports) {
    QApplication app(argc, argv);
    QTemporaryDir dataDir;
    const SystemClock clock;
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
    // The data phase ends when every byte is in; the transfers then wait out their last seconds
    // and flush their files, and the event loop is watched until they have ended.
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
    const qsizetype succeeded =
        client.view.LogList.Items().filter(QStringLiteral("Successfully downloaded")).size();
    std::printf("cpu-ms %.1f\npeak-kb %ld\nstall-ms %.1f\nstall-working-ms %.1f\nsucceeded %lld\n",
                cpuDone - cpu, PeakKb(), stalls.longestMs, stalls.longestWorkingMs,
                static_cast<long long>(succeeded));
    return 0;
}

// ---- The orchestration. ----

struct Run {
    double megabytesPerSecond = 0;
    double cpuSecondsPerGb = 0;
    double peakMb = 0;
    double stallMs = 0;
    double stallWorkingMs = 0;
    bool exact = false;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double Value(const QString& output, const QString& name) {
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        if (line.startsWith(name + QLatin1Char(' '))) {
            return line.mid(name.size() + 1).toDouble();
        }
    }
    return 0;
}

QByteArray Sha256Of(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result() : QByteArray();
}

// A file of the size, of bytes that do not repeat in short stretches.
bool Generate(const QString& path, qint64 size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    quint64 state = 0x9E3779B97F4A7C15ull;
    for (qint64 written = 0; written < size; written += block.size()) {
        auto* words = reinterpret_cast<quint64*>(block.data());
        for (qsizetype i = 0; i < block.size() / 8; ++i) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            words[i] = state;
        }
        file.write(block.constData(), std::min<qint64>(block.size(), size - written));
    }
    return true;
}

// What a run of the benchmark does, from its options.
struct Plan {
    qint64 size = 0;
    int rounds = 0;
    int transfers = 1;
    QString folder;
    // Where the senders run; empty: where the receivers do.
    QList<int> senderCpus;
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

Run Receive(const QString& receiver, const QString& original, const QByteArray& sha256,
            const Plan& plan, const QString& folder) {
    const qint64 size = plan.size;
    const int transfers = plan.transfers;
    std::vector<std::unique_ptr<QProcess>> senders;
    QStringList ports;
    for (int i = 0; i < transfers; ++i) {
        auto sender = std::make_unique<QProcess>();
        RunOn(*sender, plan.senderCpus);
        sender->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sender->start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--role"), QStringLiteral("sender"), original});
        sender->waitForReadyRead(10000);
        const QString port =
            QString::fromLatin1(sender->readLine()).section(QLatin1Char(' '), 1).trimmed();
        if (port.isEmpty()) {
            std::fprintf(stderr, "dcc_benchmark: a sender did not start\n");
            std::exit(2);
        }
        ports << port;
        senders.push_back(std::move(sender));
    }
    QProcess receiving;
    receiving.start(
        QCoreApplication::applicationFilePath(),
        QStringList{QStringLiteral("--role"), receiver, QString::number(size), folder} + ports);
    receiving.waitForFinished(-1);
    const QString report = QString::fromLatin1(receiving.readAllStandardOutput());
    qint64 first = std::numeric_limits<qint64>::max();
    qint64 last = 0;
    for (auto& sender : senders) {
        sender->waitForFinished(-1);
        const QString said = QString::fromLatin1(sender->readAllStandardOutput());
        first = std::min(first, static_cast<qint64>(Value(said, QStringLiteral("start-ns"))));
        last = std::max(last, static_cast<qint64>(Value(said, QStringLiteral("end-ns"))));
    }
    Run run;
    const double bytes = static_cast<double>(size) * transfers;
    run.megabytesPerSecond = bytes / 1e6 / std::max((last - first) / 1e9, 1e-9);
    run.cpuSecondsPerGb = Value(report, QStringLiteral("cpu-ms")) / 1000.0 / (bytes / 1e9);
    run.peakMb = Value(report, QStringLiteral("peak-kb")) / 1024.0;
    run.stallMs = Value(report, QStringLiteral("stall-ms"));
    run.stallWorkingMs = Value(report, QStringLiteral("stall-working-ms"));
    run.exact = Value(report, QStringLiteral("succeeded")) == transfers;
    for (int i = 0; i < transfers; ++i) {
        const QString received = QDir(folder).filePath(QStringLiteral("received-%1.bin").arg(i));
        run.exact = run.exact && Sha256Of(received) == sha256;
        QFile::remove(received);
    }
    return run;
}

void PrintRun(const char* name, const Run& run, const char* ending) {
    std::printf(
        "  %-11s %8.0f MB/s  %6.2f CPU s/GB  %6.1f MB peak  %7.1f ms longest stall "
        "(%4.1f ms CPU)  %s\n",
        name, run.megabytesPerSecond, run.cpuSecondsPerGb, run.peakMb, run.stallMs,
        run.stallWorkingMs, ending);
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
    middle.megabytesPerSecond = median(&Run::megabytesPerSecond);
    middle.cpuSecondsPerGb = median(&Run::cpuSecondsPerGb);
    middle.peakMb = median(&Run::peakMb);
    middle.stallMs = median(&Run::stallMs);
    middle.stallWorkingMs = median(&Run::stallWorkingMs);
    return middle;
}

int Orchestrate(const Plan& plan) {
    const qint64 size = plan.size;
    const int rounds = plan.rounds;
    QTemporaryDir temporary;
    const QString folder = plan.folder.isEmpty() ? temporary.path() : plan.folder;
    const QString original = QDir(folder).filePath(QStringLiteral("original.bin"));
    if (!Generate(original, size)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(original));
        return 2;
    }
    const QByteArray sha256 = Sha256Of(original);
    std::printf("%d round(s), %d transfer(s) of %lld bytes at once\n", rounds, plan.transfers,
                static_cast<long long>(size));
    std::vector<Run> minimal;
    std::vector<Run> gleaner;
    std::vector<double> ratios;
    std::vector<double> cpuRatios;
    bool exact = true;
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d\n", round + 1);
        const QStringList order =
            round % 2 == 0 ? QStringList{QStringLiteral("minimal"), QStringLiteral("gleaner")}
                           : QStringList{QStringLiteral("gleaner"), QStringLiteral("minimal")};
        for (const QString& receiver : order) {
            const Run run = Receive(receiver, original, sha256, plan, folder);
            (receiver == QLatin1String("minimal") ? minimal : gleaner).push_back(run);
            PrintRun(receiver == QLatin1String("minimal") ? "(a) minimal" : "(b) Gleaner", run,
                     run.exact ? "byte-exact" : "DIFFERS");
            exact = exact && run.exact;
        }
        ratios.push_back(gleaner.back().megabytesPerSecond / minimal.back().megabytesPerSecond);
        cpuRatios.push_back(gleaner.back().cpuSecondsPerGb / minimal.back().cpuSecondsPerGb);
    }
    QFile::remove(original);
    std::printf("medians of %d round(s)\n", rounds);
    PrintRun("(a) minimal", MedianRun(minimal), "");
    PrintRun("(b) Gleaner", MedianRun(gleaner), "");
    std::printf("Gleaner / minimal, same round: %.2f of the speed, %.2f of the CPU per GB\n",
                Median(ratios), Median(cpuRatios));
    std::printf("received files: %s\n", exact ? "all byte-exact" : "SOME DIFFER");
    return exact ? 0 : 1;
}

QList<quint16> PortsFrom(const QStringList& arguments, qsizetype first) {
    QList<quint16> ports;
    for (qsizetype i = first; i < arguments.size(); ++i) {
        ports << arguments[i].toUShort();
    }
    return ports;
}

}  // namespace

int main(int argc, char** argv) {
    // The roles of the child processes come first and take their arguments as given.
    if (argc >= 4 && QByteArray(argv[1]) == "--role") {
        const QByteArray role = argv[2];
        if (role == "sender") {
            return RunSender(QString::fromLocal8Bit(argv[3]));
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
        qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty()
                                       ? QByteArray("offscreen")
                                       : qgetenv("QT_QPA_PLATFORM"));
        return RunGleaner(argc, argv, size, folder, PortsFrom(arguments, 2));
    }
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("Bytes a file."),
                                        QStringLiteral("bytes"), QStringLiteral("1073741824"));
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Rounds."),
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
    parser.addOptions({sizeOption, roundsOption, parallelOption, folderOption, senderCpusOption});
    parser.addHelpOption();
    parser.process(app);
    Plan plan{.size = parser.value(sizeOption).toLongLong(),
              .rounds = parser.value(roundsOption).toInt(),
              .transfers = std::max(1, parser.value(parallelOption).toInt()),
              .folder = parser.value(folderOption),
              .senderCpus = {}};
    for (const QString& cpu :
         parser.value(senderCpusOption).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool read = false;
        const int number = cpu.trimmed().toInt(&read);
        if (!read || number < 0 || number >= CPU_SETSIZE) {
            std::fprintf(stderr, "dcc_benchmark: --sender-cpus takes CPU numbers: %s\n",
                         qPrintable(cpu));
            return 2;
        }
        plan.senderCpus << number;
    }
    return Orchestrate(plan);
}
