#include "support/Peers.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {

bool WriteText(const QString& path, const QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    file.write(text.toUtf8());
    return true;
}

bool PortAccepts(quint16 port) {
    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), port);
    const bool up = probe.waitForConnected(200);
    probe.abort();
    return up;
}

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

quint16 FreeLoopbackPort() {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        return 0;
    }
    return server.serverPort();
}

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

NgircdServer::~NgircdServer() {
    Stop();
}

bool NgircdServer::Start(QString* error, const QString& channel, const QString& topic) {
    const QString program = FindProgram(QStringLiteral("ngircd"));
    if (program.isEmpty() || !dir_.isValid()) {
        *error = QStringLiteral("ngircd is not installed");
        return false;
    }
    QDir(dir_.path()).mkdir(QStringLiteral("include"));
    port_ = FreeLoopbackPort();
    const QString config = dir_.filePath(QStringLiteral("ngircd.conf"));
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
                          .arg(dir_.filePath(QStringLiteral("include")), channel, topic));
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->setStandardOutputFile(dir_.filePath(QStringLiteral("ngircd.log")));
    process_->start(program, {QStringLiteral("-n"), QStringLiteral("-f"), config});
    if (!process_->waitForStarted(5000)) {
        *error = QStringLiteral("ngircd did not start");
        return false;
    }
    if (!WaitUntil([this] { return PortAccepts(port_); }, 10000)) {
        *error = QStringLiteral("ngircd did not listen: ") + Log();
        return false;
    }
    return true;
}

void NgircdServer::Stop() {
    EndProcess(process_);
}

QString NgircdServer::Log() const {
    QFile file(dir_.filePath(QStringLiteral("ngircd.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

IrofferBot::~IrofferBot() {
    Stop();
}

void IrofferBot::Stop() {
    EndProcess(process_);
}

QString IrofferBot::Log() const {
    QFile file(dir_.filePath(QStringLiteral("iroffer.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool IrofferBot::Start(QString*, quint16, const QString&, const QString&,
                       const std::vector<std::pair<QString, qint64>>&) {
    return false;
}
