/*
 * Runs real programs as peers for the tests: an ngIRCd server, an iroffer bot of either kind, and
 * InspIRCd with Atheme services. Each start writes a configuration into the peer's own folder,
 * launches the program and polls its log until the program itself reports that it is ready; a
 * failure returns false with that log in the error text. Ports are found by binding one and
 * letting it go, so the servers try again with new ones when a start fails. When the tests run as
 * root, files are handed to nobody and programs start through setpriv.
 */
#include "support/Peers.h"

#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {

// The peers refuse to run as root or drop root themselves; as root they are started as nobody,
// with their folders handed over.
bool RunningAsRoot() {
    // The effective user is asked, since it decides what the process may do.
    return ::geteuid() == 0;
}

// Changes this one path and nothing below it, so callers hand over a folder and each file in it
// separately. On a system without a user called nobody it does nothing.
void HandOverToNobody(const QString& path) {
    const struct passwd* nobody = ::getpwnam("nobody");
    if (nobody) {
        [[maybe_unused]] const int ignored =
            ::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid);
    }
}

// The start of a command line that runs a peer as nobody when the tests run as root. The peer
// keeps its parent-death signal across the change of user, which would otherwise clear it.
QStringList AsUnprivileged() {
    // An empty list lets callers append the program either way: the first word of the command is
    // then the program itself, or setpriv with the program further on.
    if (!RunningAsRoot()) {
        return {};
    }
    return {QStandardPaths::findExecutable(QStringLiteral("setpriv"),
                                           {QStringLiteral("/usr/bin"), QStringLiteral("/bin")}),
            QStringLiteral("--reuid=nobody"),
            QStringLiteral("--regid=nogroup"),
            QStringLiteral("--clear-groups"),
            QStringLiteral("--pdeathsig"),
            QStringLiteral("keep")};
}

// A peer dies with the test process, so a test that times out or crashes leaves nothing running.
void DieWithTheTests(QProcess& process) {
    // Taken before the fork, for the child to compare with. The modifier runs in the child between
    // fork and exec, where little more than plain system calls is allowed, so it captures just
    // this number. It must be set before the process starts, and the signal follows the thread
    // that starts it: that thread has to outlive the peer.
    const pid_t tests = ::getpid();
    process.setChildProcessModifier([tests] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != tests) {
            ::_exit(127);  // the tests ended before the signal was set
        }
    });
}

// The file is closed, and so flushed, when the function returns, before any peer is started to
// read it.
bool WriteText(const QString& path, const QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    file.write(text.toUtf8());
    return true;
}

// A real connection, which the server sees come and go. It is aborted rather than closed in order,
// so the probe does not wait for the other side.
bool PortAccepts(quint16 port) {
    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), port);
    const bool up = probe.waitForConnected(200);
    probe.abort();
    return up;
}

// Asks the process to end, and kills it if it has not done so within three seconds, so this takes
// about six seconds at worst. The pointer is null afterwards and a null one is accepted, so it may
// be called again, as a destructor does after an explicit Stop.
void EndProcess(std::unique_ptr<QProcess>& process) {
    if (!process) {
        return;
    }
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
    process.reset();
}

// Looks in PATH first and then in the system folders, because servers are often installed in
// /usr/sbin, which an ordinary user's PATH may leave out. The result is empty when the program is
// nowhere.
QString FindProgram(const QString& name) {
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty()) {
        found = QStandardPaths::findExecutable(
            name,
            {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin")});
    }
    return found;
}

}  // namespace

bool ProgramAvailable(const QString& name) {
    return !FindProgram(name).isEmpty();
}

// Listening on port 0 makes the system choose a free port. The listener closes on return, so the
// number is free at that moment but not reserved, which is why callers start again on another
// port. Returns 0 when listening fails.
quint16 FreeLoopbackPort() {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        return 0;
    }
    return server.serverPort();
}

// The condition is checked before the deadline, so it is tried at least once even with a timeout
// of 0, and once more after the last pause. It runs many times and may gather data as it goes.
// Between checks the event loop runs, without which sockets in this thread would not advance, and
// the short sleep keeps the loop from taking a whole processor.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// A destructor's body runs before the members are destroyed, so the server has ended by the time
// its folder is removed.
NgircdServer::~NgircdServer() {
    Stop();
}

bool NgircdServer::Start(QString* error, const QString& channel, const QString& topic) {
    const QString program = FindProgram(QStringLiteral("ngircd"));
    if (program.isEmpty() || !dir_.isValid()) {
        *error = QStringLiteral("ngircd is not installed");
        return false;
    }
    // A folder of its own, left empty, to be named as IncludeDir: the server then does not pick up
    // settings from the configuration installed on the machine.
    const QString include = dir_.filePath(QStringLiteral("include"));
    QDir(dir_.path()).mkdir(QStringLiteral("include"));
    if (RunningAsRoot()) {
        HandOverToNobody(dir_.path());
        HandOverToNobody(include);
    }
    // The free port may be taken by another test before the server binds it: try another.
    constexpr int kAttempts = 5;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        if (StartOnFreePort(program, include, channel, topic)) {
            return true;
        }
        // A server that did start but failed a later check is ended here, because the next attempt
        // uses the same configuration file and log.
        EndProcess(process_);
    }
    *error = QStringLiteral("ngircd did not listen: ") + Log();
    return false;
}

bool NgircdServer::StartOnFreePort(const QString& program, const QString& include,
                                   const QString& channel, const QString& topic) {
    // Picked anew at each attempt, so the configuration below is rewritten each time as well.
    port_ = FreeLoopbackPort();
    const QString config = dir_.filePath(QStringLiteral("ngircd.conf"));
    // The port fills %1 first. The three texts then go in together in one pass, so a percent sign
    // within a topic is not taken for a further placeholder. TlsSection comes after port_ is set,
    // because it must choose a different port.
    WriteText(config, QStringLiteral("[Global]\n"
                                     "Name = irc.lab.local\n"
                                     "Info = Gleaner test server\n"
                                     "AdminInfo1 = Gleaner tests\n"
                                     "AdminInfo2 = loopback\n"
                                     "AdminEMail = tests@localhost\n"
                                     "Listen = 127.0.0.1\n"
                                     "Ports = %1\n"
                                     "MotdPhrase = Gleaner test server\n"
                                     "[Limits]\n"
                                     "MaxConnectionsIP = 0\n"
                                     "MaxNickLength = 30\n"
                                     "MaxPenaltyTime = 0\n"
                                     "MaxJoins = 0\n"
                                     "PingTimeout = 3\n"
                                     "[Options]\n"
                                     "DNS = no\n"
                                     "Ident = no\n"
                                     "PAM = no\n"
                                     "IncludeDir = %2\n"
                                     "[Channel]\n"
                                     "Name = %3\n"
                                     "Topic = %4\n")
                              .arg(port_)
                              .arg(include, channel, topic) +
                          TlsSection());
    if (RunningAsRoot()) {
        HandOverToNobody(config);
    }
    return Launch(program);
}

// Uses the configuration file and ports as they stand, which lets Restart bring the server back on
// the same port. The -n option keeps it in the foreground, so the state of process_ is that of the
// server itself.
bool NgircdServer::Launch(const QString& program) {
    const QString config = dir_.filePath(QStringLiteral("ngircd.conf"));
    QStringList command = AsUnprivileged();
    command << program << QStringLiteral("-n") << QStringLiteral("-f") << config;
    process_ = std::make_unique<QProcess>();
    DieWithTheTests(*process_);
    process_->setProcessChannelMode(QProcess::MergedChannels);
    // The file is emptied at each launch, so a "Now listening" line from an earlier attempt cannot
    // be taken for this one's.
    process_->setStandardOutputFile(dir_.filePath(QStringLiteral("ngircd.log")));
    process_->start(command.takeFirst(), command);
    if (!process_->waitForStarted(5000)) {
        return false;
    }
    // Its own word, not a probe of the port: another process may hold the port. A server that
    // could not bind it ends at once.
    const auto listening = [this](quint16 port) {
        // Port 0 stands for TLS not being offered and counts as done. The blank after the number
        // matters: without it, port 6667 would also be found in a line about port 66670 or the
        // like.
        return port == 0 ||
               Log().contains(QStringLiteral("Now listening on [127.0.0.1]:%1 ").arg(port));
    };
    // Also true once the process has ended, so a failed bind does not cost the whole ten seconds.
    const auto settled = [this, &listening] {
        return process_->state() != QProcess::Running || (listening(port_) && listening(tlsPort_));
    };
    // The state is asked again because the wait ends for a dead server too. The ports are probed
    // last, when the log already shows that the listeners belong to this process.
    return WaitUntil(settled, 10000) && process_->state() == QProcess::Running &&
           PortAccepts(port_) && (tlsPort_ == 0 || PortAccepts(tlsPort_));
}

// Returns 0 when the server was not started or has ended.
qint64 NgircdServer::ProcessId() const {
    return process_ && process_->state() == QProcess::Running ? process_->processId() : 0;
}

// Stores the paths and no more. They take effect when Start next writes the configuration, so this
// has to be called before it; Restart does not write the file again.
void NgircdServer::OfferTls(const QString& certificateFile, const QString& keyFile) {
    tlsCertificateFile_ = certificateFile;
    tlsKeyFile_ = keyFile;
}

// The server reads the files as nobody: it gets copies of its own in its folder.
QString NgircdServer::TlsSection() {
    if (tlsCertificateFile_.isEmpty()) {
        return {};
    }
    // Neither port is bound yet, so the system may give the same number twice. The loop goes on
    // until the two differ.
    do {
        tlsPort_ = FreeLoopbackPort();
    } while (tlsPort_ == port_);
    const QString certificate = dir_.filePath(QStringLiteral("tls.crt"));
    const QString key = dir_.filePath(QStringLiteral("tls.key"));
    for (const auto& [from, to] :
         {std::pair{tlsCertificateFile_, certificate}, std::pair{tlsKeyFile_, key}}) {
        // QFile::copy refuses to overwrite, and a second attempt comes through here again, so the
        // earlier copy is removed first.
        QFile::remove(to);
        QFile::copy(from, to);
        if (RunningAsRoot()) {
            HandOverToNobody(to);
        }
    }
    return QStringLiteral(
               "[SSL]\n"
               "CertFile = %1\n"
               "KeyFile = %2\n"
               "Ports = %3\n")
        .arg(certificate, key)
        .arg(tlsPort_);
}

void NgircdServer::Stop() {
    EndProcess(process_);
}

// Keeps the port and the configuration, so a client can find the server again at the same address.
// The old log is moved aside, not lost; the .before file of an earlier restart goes first because
// QFile::rename does not overwrite.
bool NgircdServer::Restart(QString* error) {
    Stop();
    const QString log = dir_.filePath(QStringLiteral("ngircd.log"));
    QFile::remove(log + QStringLiteral(".before"));
    QFile::rename(log, log + QStringLiteral(".before"));
    // The port was free a moment ago; another process may still take it, or the old listener
    // may not have let go yet.
    constexpr int kAttempts = 5;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        if (Launch(FindProgram(QStringLiteral("ngircd")))) {
            return true;
        }
        EndProcess(process_);
        // Half a second for the port to come free, at most 2.5 seconds over the five attempts.
        QThread::msleep(500);
    }
    *error = QStringLiteral("ngircd did not listen again on %1: ").arg(port_) + Log();
    return false;
}

// Reads the whole file afresh at each call. A file that does not exist yet gives an empty text, so
// the log can be polled from the moment of launch.
QString NgircdServer::Log() const {
    QFile file(dir_.filePath(QStringLiteral("ngircd.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

namespace {

// Bytes of a generated pack file: the same for every run.
QByteArray PackBytes(qint64 size, int seed) {
    // Each byte is the top one of a 32-bit state that is multiplied and added to; the low bits of
    // such a sequence repeat after few steps, so they are not used. The arithmetic is unsigned
    // because it is meant to wrap. The seed changes the starting state, so packs with different
    // seeds follow different sequences.
    QByteArray bytes(size, '\0');
    char* out = bytes.data();
    quint32 state = 2166136261u ^ static_cast<quint32>(seed);
    for (qint64 i = 0; i < size; ++i) {
        state = state * 16777619u + 0x9E3779B9u;
        out[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

// Packs above 64 MiB are sparse: a generated head and tail around a hole, so that a file above
// 4 GiB takes neither the memory nor the disk it names.
void WritePack(QFile& file, qint64 size, int seed) {
    // A pack of exactly 64 MiB is still written in full. A 5 GiB one holds 128 KiB of generated
    // bytes, 64 KiB at each end, and reads as zeros between them.
    constexpr qint64 kDense = 64 * 1024 * 1024;
    constexpr qint64 kEdge = 64 * 1024;
    if (size <= kDense) {
        file.write(PackBytes(size, seed));
        return;
    }
    // The length is set first, while the position is still 0, so the head lands at the start and
    // the part skipped by the seek remains a hole.
    file.resize(size);
    file.write(PackBytes(kEdge, seed));
    file.seek(size - kEdge);
    // Another seed for the tail, so that head and tail differ and data written at the wrong end
    // shows. Seeds count up from 1 per pack, so 1000 keeps the tails apart from the heads of the
    // other packs.
    file.write(PackBytes(kEdge, seed + 1000));
}

}  // namespace

// An empty program means the installed iroffer, which Start then looks up.
XdccBot::XdccBot(Kind kind, QString program) : kind_(kind), program_(std::move(program)) {}

XdccBot::~XdccBot() {
    Stop();
}

void XdccBot::Stop() {
    EndProcess(process_);
}

// Ends the bot with SIGKILL, so it cannot save its state or take leave of the server as it could
// after Stop. Does nothing to a bot that is not running.
void XdccBot::Kill() {
    if (process_ && process_->state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(process_->processId()), SIGKILL);
        process_->waitForFinished(5000);
    }
    process_.reset();
}

// Starts the bot again as if for the first time, with the arguments of the last Start.
bool XdccBot::Restart(QString* error) {
    Kill();
    const QDir dir(dir_.path());
    // Start waits for certain words in these logs and counts them. Lines left from the last run
    // would satisfy it too early or spoil the count, so the logs are moved aside.
    for (const char* name : {"iroffer.log", "console.log"}) {
        const QString log = dir.filePath(QLatin1String(name));
        QFile::remove(log + QStringLiteral(".before"));
        QFile::rename(log, log + QStringLiteral(".before"));
    }
    // Without its state file the bot comes up with no packs, and the ones added again are not
    // doubles. The FIFO has to go because mkfifo fails on a name that exists.
    for (const char* name : {"console.fifo", "bot.state", "bot.pid", "bot.config"}) {
        QFile::remove(dir.filePath(QLatin1String(name)));
    }
    if (!program_.isEmpty()) {
        QFile::remove(dir.filePath(QStringLiteral("iroffer")));  // copied anew
    }
    // A copy, because Start takes its arguments by reference and assigns started_ before it uses
    // them.
    const Started last = started_;
    return Start(error, last.serverPort, last.nick, last.channel, last.files);
}

// Sends one line to the bot's admin console. Opening a FIFO for writing waits until someone has it
// open for reading, and the bot holds it open while it lives, so call this when the bot is
// running.
bool XdccBot::Console(const QString& line) {
    QFile console(dir_.filePath(QStringLiteral("console.fifo")));
    if (!console.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return false;
    }
    return console.write((line + QLatin1Char('\n')).toUtf8()) > 0;
}

QString XdccBot::Name() const {
    return kind_ == Kind::Iroffer ? QStringLiteral("iroffer") : QStringLiteral("iroffer-dinoex");
}

QString XdccBot::FileText(const QString& name) const {
    QFile file(dir_.filePath(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The two logs joined, because the two kinds of bot do not report the same things in the same
// place.
QString XdccBot::Log() const {
    return FileText(QStringLiteral("iroffer.log")) + FileText(QStringLiteral("console.log"));
}

QString XdccBot::FilePath(const QString& name) const {
    return dir_.filePath(name);
}

// Writes the lines both kinds understand, then those of the kind in use. The port range starts at
// a port that was free a moment ago, so bots running side by side are unlikely to begin at the
// same one.
QString XdccBot::Config(quint16 serverPort, const QString& nick, const QString& channel) const {
    // The admin console is only the local FIFO; the password is a throwaway hash for this test
    // bot.
    QString config = QStringLiteral(
                         "logfile %1/iroffer.log\n"
                         "statefile %1/bot.state\n"
                         "server 127.0.0.1 %2\n"
                         "user_nick %3\n"
                         "user_realname Gleaner test bot\n"
                         "loginname testbot\n"
                         "local_vhost 127.0.0.1\n"
                         "tcprangestart %4\n"
                         "notifytime 1\n"
                         "downloadhost *!*@*\n"
                         "autoignore_exclude *!*@127.0.0.*\n"
                         "adminpass glsOMZ0tL5kII\n"
                         "adminhost *!admin@127.0.0.1\n")
                         .arg(dir_.path())
                         .arg(serverPort)
                         .arg(nick)
                         .arg(FreeLoopbackPort());
    // At zero or below no line is written, so the bot gets no speed limit from here.
    if (maxKiBPerSecond > 0) {
        config += QStringLiteral("transfermaxspeed %1\n").arg(maxKiBPerSecond);
    }
    // Here and below, the limit per person equals the number of slots, so a single client may use
    // them all at once.
    if (kind_ == Kind::Iroffer) {
        return config + QStringLiteral(
                            "usenatip 127.0.0.1\n"
                            "pidfile %1/bot.pid\n"
                            "connectionmethod direct\n"
                            "channel %2\n"
                            "slotsmax %3\n"
                            "queuesize 5\n"
                            "maxtransfersperperson %3\n"
                            "maxqueueditemsperperson 2\n")
                            .arg(dir_.path(), channel)
                            .arg(slotCount);
    }
    // It offers the address of its own end of the server connection (local_vhost): given as
    // usenatip, the address is kept as text, and a run once saw it offered garbled.
    // Its list goes to the first channel every minute, five seconds after it joins at the
    // earliest; on a second one (given after a blank) it only answers who asks. Its output is not
    // slowed to a crawl, and its flood guards let the tests' requests through.
    const QString posted = channel.section(QLatin1Char(' '), 0, 0);
    // For "#lab #quiet" the list is posted to #lab, and #quiet becomes a channel line without
    // options. With one name alone this is empty and no second line is written.
    const QString quiet = channel.section(QLatin1Char(' '), 1, 1);
    if (!quiet.isEmpty()) {
        config += QStringLiteral("channel %1\n").arg(quiet);
    }
    return config + QStringLiteral(
                        "user_modes +i\n"
                        "channel %1 -plist 1\n"
                        "waitafterjoin 5\n"
                        "slotsmax %2\n"
                        "queuesize 3\n"
                        "maxtransfersperperson %2\n"
                        "maxqueueditemsperperson 1\n"
                        "server_send_rate 100\n"
                        "flood_protection_rate 100\n"
                        "headline Gleaner lab bot 3 headline\n"
                        "creditline Gleaner lab bot 3 credit line\n"
                        "hideos\n")
                        .arg(posted)
                        .arg(slotCount);
}

// Makes the packs, the configuration and the FIFO first, then launches the bot, and adds the packs
// through its console once it is up. When it fails after the launch the process is left as it is,
// so its log can still be read; Stop, Restart or the destructor ends it.
bool XdccBot::Start(QString* error, quint16 serverPort, const QString& nick, const QString& channel,
                    const std::vector<std::pair<QString, qint64>>& files) {
    // Recorded before anything can fail, so that Restart can also repeat a start that did not
    // succeed.
    started_ = {serverPort, nick, channel, files};
    const QString program = program_.isEmpty() ? FindProgram(QStringLiteral("iroffer")) : program_;
    if (program.isEmpty() || !QFileInfo(program).isExecutable() || !dir_.isValid()) {
        *error = Name() + QStringLiteral(" is not installed");
        return false;
    }
    const QDir dir(dir_.path());
    // A temporary folder is open to its owner alone. This lets others enter and read it.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                           QFile::ExeGroup);
    QString runnable = program;
    if (!program_.isEmpty() && RunningAsRoot()) {
        // A binary given from a checkout in a private folder would be out of nobody's reach.
        runnable = dir.filePath(QStringLiteral("iroffer"));
        // The copy fails if the name exists already, which is why Restart removes it beforehand.
        if (!QFile::copy(program, runnable)) {
            *error = QStringLiteral("cannot copy ") + program;
            return false;
        }
    }
    QStringList packPaths;
    int seed = 0;
    // The seed is the pack's place in the list, from 1 up, so the same list gives the same bytes
    // in every run and after a Restart.
    for (const auto& [name, size] : files) {
        const QString path = dir.filePath(name);
        if (!MakePack(error, path, size, ++seed)) {
            return false;
        }
        packPaths << path;
    }
    const QString config = dir.filePath(QStringLiteral("bot.config"));
    WriteText(config, Config(serverPort, nick, channel));
    const QString fifo = dir.filePath(QStringLiteral("console.fifo"));
    // Open to its owner alone, so as root it has to be handed over before the bot, running as
    // nobody, can use it.
    if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0) {
        *error = QStringLiteral("cannot make the console FIFO");
        return false;
    }
    if (RunningAsRoot()) {
        for (const QString& path : QStringList{dir_.path(), fifo, config, runnable} + packPaths) {
            HandOverToNobody(path);
        }
    }
    // The bot ends when its standard input ends: the FIFO, opened read-write, never does.
    QString command = QStringLiteral("exec ");
    // The command begins with exec, and setpriv in turn replaces itself with the program. The
    // process id is thus the bot's own, which Kill and ProcessId rely on; otherwise the signal
    // would reach a shell.
    for (const QString& word : AsUnprivileged()) {
        command += word + QLatin1Char(' ');
    }
    // The quotes keep a path with blanks as one word.
    command += QLatin1Char('\'') + runnable + QStringLiteral("' -s -n '") + config +
               QStringLiteral("' 0<>'") + fifo + QStringLiteral("'");
    process_ = std::make_unique<QProcess>();
    DieWithTheTests(*process_);
    process_->setWorkingDirectory(dir_.path());
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->setStandardOutputFile(dir.filePath(QStringLiteral("console.log")));
    process_->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    if (!process_->waitForStarted(5000)) {
        *error = Name() + QStringLiteral(" did not start");
        return false;
    }
    // This shows that the bot is running and has read its configuration, not that it has reached
    // the server or joined a channel. Tests that need either must wait for it themselves.
    if (!WaitUntil([this] { return Log().contains(QLatin1String("Attempting Connection")); },
                   15000)) {
        *error = Name() + QStringLiteral(" did not come up: ") + Log();
        return false;
    }
    return AddPacks(error, fifo, packPaths);
}

// With packSource set, the pack has that file's bytes, and size and seed are not used. A hard link
// is tried first because it costs neither time nor room; it cannot cross file systems, so a copy
// is the second choice.
bool XdccBot::MakePack(QString* error, const QString& path, qint64 size, int seed) const {
    if (!packSource.isEmpty()) {
        // Neither link nor copy replaces an existing file, so one left from an earlier start is
        // removed.
        QFile::remove(path);
        if (::link(QFile::encodeName(packSource).constData(),
                   QFile::encodeName(path).constData()) == 0 ||
            QFile::copy(packSource, path)) {
            return true;
        }
        *error = QStringLiteral("cannot link ") + packSource + QStringLiteral(" to ") + path;
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write ") + path;
        return false;
    }
    WritePack(file, size, seed);
    return true;
}

// Returns 0 when the bot was not started or has ended.
qint64 XdccBot::ProcessId() const {
    return process_ && process_->state() == QProcess::Running ? process_->processId() : 0;
}

bool XdccBot::AddPacks(QString* error, const QString& fifo, const QStringList& paths) {
    QFile console(fifo);
    if (!console.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *error = QStringLiteral("cannot open the bot's console");
        return false;
    }
    // iroffer 1.4 takes the rest of the line as the path; dinoex splits at blanks unless quoted.
    for (const QString& path : paths) {
        // For /tmp/x/a.bin this sends add /tmp/x/a.bin to one kind, and ADD with the path in
        // double quotes to the other.
        const QString added = kind_ == Kind::Iroffer ? QStringLiteral("add ") + path
                                                     : QStringLiteral("ADD \"") + path + '"';
        // Unbuffered, so each command goes out in a write of its own as a whole line.
        console.write((added + QLatin1Char('\n')).toUtf8());
    }
    console.close();
    // Each bot notes an added pack once: iroffer 1.4 in its log, dinoex on its console.
    const bool iroffer = kind_ == Kind::Iroffer;
    const QString marker =
        iroffer ? QStringLiteral("ADMIN ADD Requested") : QStringLiteral("Added: [Pack ");
    const QString noted = iroffer ? QStringLiteral("iroffer.log") : QStringLiteral("console.log");
    // The marker must appear exactly once per path: three paths need three of them. This works
    // because the log holds nothing from an earlier run. With no paths the count is right at once.
    const auto added = [&] { return FileText(noted).count(marker) == paths.size(); };
    if (!WaitUntil(added, 15000)) {
        *error = Name() + QStringLiteral(" did not add its packs: ") + Log();
        return false;
    }
    return true;
}

namespace {

// Clients on one port, the services' link on another; the services are a U-line, so their
// nicknames and accounts are trusted, and the SASL agent is theirs.
QString InspircdConfig(const QString& folder, quint16 port, quint16 linkPort) {
    // The link block has to agree with the uplink block of AthemeConfig: the same passwords, the
    // same port and the same services name, or the two do not link. The command rate is high and
    // fake lag is off, so that bursts of commands from a test are not slowed. Raw user traffic is
    // kept out of the log, which is searched for start-up messages.
    return QStringLiteral(
               "<server name=\"%1\" description=\"Gleaner test server\" network=\"GleanerLab\">\n"
               "<admin name=\"Gleaner tests\" nick=\"tests\" email=\"tests@localhost\">\n"
               "<bind address=\"127.0.0.1\" port=\"%3\" type=\"clients\">\n"
               "<bind address=\"127.0.0.1\" port=\"%4\" type=\"servers\">\n"
               "<connect allow=\"*\" timeout=\"60\" pingfreq=\"120\" localmax=\"1000\" "
               "globalmax=\"1000\" maxconnwarn=\"off\" useident=\"no\" limit=\"5000\" "
               "threshold=\"0\" commandrate=\"100000\" fakelag=\"no\" resolvehostnames=\"no\">\n"
               "<pid file=\"%5/inspircd.pid\">\n"
               "<log method=\"file\" type=\"* -USERINPUT -USEROUTPUT\" level=\"default\" "
               "target=\"%5/inspircd.log\">\n"
               "<module name=\"spanningtree\">\n"
               "<module name=\"services_account\">\n"
               "<module name=\"sasl\">\n"
               "<module name=\"cap\">\n"
               "<module name=\"ircv3_servertime\">\n"
               "<module name=\"namesx\">\n"
               "<link name=\"%2\" ipaddr=\"127.0.0.1\" port=\"%4\" allowmask=\"127.0.0.1\" "
               "sendpass=\"gleanerlink\" recvpass=\"gleanerlink\">\n"
               "<uline server=\"%2\" silent=\"yes\">\n"
               "<sasl target=\"%2\">\n")
        .arg(ServicesServer::kServerName, ServicesServer::kServicesName)
        .arg(port)
        .arg(linkPort)
        .arg(folder);
}

// The services Gleaner meets: NickServ to register accounts, SaslServ to log in with them.
QString AthemeConfig(quint16 linkPort) {
    // The mirror of InspircdConfig: serverinfo carries the name that its link block expects, and
    // the uplink names the server with the shared password and link port. With auth set to none a
    // registration is complete without a confirmation by e-mail, so RegisterAccount can give an
    // address that does not exist.
    return QStringLiteral(
               "loadmodule \"modules/protocol/inspircd\";\n"
               "loadmodule \"modules/backend/opensex\";\n"
               "loadmodule \"modules/crypto/pbkdf2v2\";\n"
               "loadmodule \"modules/nickserv/main\";\n"
               "loadmodule \"modules/nickserv/register\";\n"
               "loadmodule \"modules/nickserv/identify\";\n"
               "loadmodule \"modules/saslserv/main\";\n"
               "loadmodule \"modules/saslserv/plain\";\n"
               "loadmodule \"modules/saslserv/external\";\n"
               "serverinfo {\n"
               "  name = \"%1\"; desc = \"Gleaner test services\"; numeric = \"00A\";\n"
               "  recontime = 2; netname = \"GleanerLab\"; hidehostsuffix = \"users.lab\";\n"
               "  adminname = \"Gleaner tests\"; adminemail = \"tests@localhost\";\n"
               "  registeremail = \"tests@localhost\"; auth = none; casemapping = rfc1459;\n"
               "  loglevel = { error; info; admin; network; };\n"
               "  maxlogins = 50; maxusers = 50; mdlimit = 30; emaillimit = 100;\n"
               "  emailtime = 300;\n"
               "};\n"
               "uplink \"%2\" { host = \"127.0.0.1\"; password = \"gleanerlink\"; port = %3; };\n"
               "nickserv { nick = \"NickServ\"; user = \"NickServ\"; host = \"%1\";\n"
               "  real = \"Nickname Services\"; maxnicks = 5; expire = 0; };\n"
               "saslserv { nick = \"SaslServ\"; user = \"SaslServ\"; host = \"%1\";\n"
               "  real = \"SASL Authentication Agent\"; };\n"
               "general { flood_msgs = 0; flood_time = 10; ratelimit_uses = 0;\n"
               "  ratelimit_period = 60; kline_time = 7; clone_time = 0; commit_interval = 5;\n"
               "  default_clone_allowed = 50; default_clone_warn = 40;\n"
               "  uplink_sendq_limit = 1048576; language = \"en\"; exempts { };\n"
               "  immune_level = immune; };\n")
        .arg(ServicesServer::kServicesName, ServicesServer::kServerName)
        .arg(linkPort);
}

// An absent file reads as empty, so logs can be polled before the program has created them.
QString ReadText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Starts a peer's command line (as nobody when the tests run as root), its output into a file.
std::unique_ptr<QProcess> StartPeer(QStringList command, const QString& output) {
    // The command is taken by value because its first word is removed as the program to start. The
    // result is null when the start fails, and the caller owns the process otherwise.
    auto process = std::make_unique<QProcess>();
    DieWithTheTests(*process);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardOutputFile(output);
    process->start(command.takeFirst(), command);
    if (!process->waitForStarted(5000)) {
        return nullptr;
    }
    return process;
}

}  // namespace

ServicesServer::~ServicesServer() {
    Stop();
}

// The server comes first because the services link to it, and its link port must be final before
// their configuration is written. Only the server is tried again on other ports: the services bind
// none here, they connect to the one already listening.
bool ServicesServer::Start(QString* error) {
    const QString server = FindProgram(QStringLiteral("inspircd"));
    const QString services = FindProgram(QStringLiteral("atheme-services"));
    if (server.isEmpty() || services.isEmpty() || !dir_.isValid()) {
        *error = QStringLiteral("inspircd or atheme-services is not installed");
        return false;
    }
    if (RunningAsRoot()) {
        HandOverToNobody(dir_.path());
    }
    // The free ports may be taken by another test before the server binds them: try others.
    constexpr int kAttempts = 5;
    bool listening = false;
    for (int attempt = 1; attempt <= kAttempts && !listening; ++attempt) {
        listening = StartServer(server);
        if (!listening) {
            // Ended before the next attempt, which writes the same configuration file with new
            // ports.
            EndProcess(server_);
        }
    }
    if (!listening) {
        *error = QStringLiteral("inspircd did not listen: ") + ServerLog();
        return false;
    }
    if (!StartServices(services)) {
        *error = QStringLiteral("atheme-services did not link: ") + Log();
        return false;
    }
    return true;
}

bool ServicesServer::StartServer(const QString& program) {
    port_ = FreeLoopbackPort();
    linkPort_ = FreeLoopbackPort();
    const QString config = dir_.filePath(QStringLiteral("inspircd.conf"));
    WriteText(config, InspircdConfig(dir_.path(), port_, linkPort_));
    QFile::remove(dir_.filePath(QStringLiteral("inspircd.out")));
    QStringList command = AsUnprivileged();
    command << program << QStringLiteral("--nofork") << QStringLiteral("--config=") + config;
    server_ = StartPeer(command, dir_.filePath(QStringLiteral("inspircd.out")));
    if (!server_) {
        return false;
    }
    // Ends the wait on either outcome: the server reports that it is running, or its process is
    // gone. Which of the two it was is asked afterwards.
    const auto settled = [this] {
        return server_->state() != QProcess::Running ||
               ServerLog().contains(QLatin1String("InspIRCd is now running"));
    };
    // InspIRCd can report that it is running although one of its ports could not be bound, so the
    // log is searched for that as well. The probe covers the clients' port; the services test the
    // other one when they link.
    return WaitUntil(settled, 10000) && server_->state() == QProcess::Running &&
           !ServerLog().contains(QLatin1String("failed to bind")) && PortAccepts(port_);
}

bool ServicesServer::StartServices(const QString& program) {
    WriteText(dir_.filePath(QStringLiteral("atheme.conf")), AthemeConfig(linkPort_));
    QStringList command = AsUnprivileged();
    // The -n option keeps Atheme in the foreground, where its state can be watched. Its data, log
    // and pid file all go into the test's folder, so nothing is shared with an installed service.
    command << program << QStringLiteral("-n") << QStringLiteral("-c")
            << dir_.filePath(QStringLiteral("atheme.conf")) << QStringLiteral("-D") << dir_.path()
            << QStringLiteral("-l") << dir_.filePath(QStringLiteral("atheme.log"))
            << QStringLiteral("-p") << dir_.filePath(QStringLiteral("atheme.pid"));
    services_ = StartPeer(command, dir_.filePath(QStringLiteral("atheme.out")));
    if (!services_) {
        return false;
    }
    // The end of synching is awaited, not just the start of the process: until then NickServ may
    // not be there to answer on the server.
    const auto linked = [this] {
        return services_->state() != QProcess::Running ||
               ServicesLog().contains(QLatin1String("finished synching with uplink"));
    };
    return WaitUntil(linked, 10000) && services_->state() == QProcess::Running;
}

// Registers as a user would, over a plain IRC connection of its own. The account name also serves
// as the nickname, so it must be a valid one that nobody on the server is using.
bool ServicesServer::RegisterAccount(QString* error, const QString& account,
                                     const QString& password) {
    QTcpSocket user;
    user.connectToHost(QStringLiteral("127.0.0.1"), port_);
    if (!user.waitForConnected(5000)) {
        *error = QStringLiteral("no connection to inspircd");
        return false;
    }
    QByteArray received;
    // NickServ puts the account in bold: its reply is found by the words after it.
    const auto waitFor = [&](const QByteArray& text) {
        // The replies are gathered and searched as a whole, since one may arrive in several
        // pieces. The same text goes into the error message when a step fails.
        return WaitUntil(
            [&] {
                received += user.readAll();
                return received.contains(text);
            },
            10000);
    };
    const QByteArray nick = account.toUtf8();
    user.write("NICK " + nick + "\r\nUSER " + nick + " 0 * :registers an account\r\n");
    // Each step runs only if the one before it succeeded. For an account "lab" the welcome is
    // awaited as " 001 lab ", and REGISTER is not sent before it, as a server takes no messages
    // from a client that is not yet registered.
    const bool registered = waitFor(" 001 " + nick + " ") &&
                            user.write("PRIVMSG NickServ :REGISTER " + password.toUtf8() + " " +
                                       nick + "@lab.invalid\r\n") > 0 &&
                            waitFor(" is now registered");
    // Sent whether or not the registration worked, so the nickname is given back for the client
    // under test to use.
    user.write("QUIT\r\n");
    user.waitForBytesWritten(1000);
    user.disconnectFromHost();
    if (!registered) {
        *error = QStringLiteral("NickServ did not register ") + account + QStringLiteral(": ") +
                 QString::fromUtf8(received);
    }
    return registered;
}

// The services end first, while their server is still there. In the other order they would lose
// the link and begin trying to connect again.
void ServicesServer::Stop() {
    EndProcess(services_);
    EndProcess(server_);
}

// What the server prints and what it logs are joined, so a message is found in whichever of the
// two it was written to.
QString ServicesServer::ServerLog() const {
    return ReadText(dir_.filePath(QStringLiteral("inspircd.out"))) +
           ReadText(dir_.filePath(QStringLiteral("inspircd.log")));
}

QString ServicesServer::ServicesLog() const {
    return ReadText(dir_.filePath(QStringLiteral("atheme.log")));
}

QString ServicesServer::Log() const {
    return ServerLog() + ServicesLog();
}
