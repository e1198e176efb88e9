// The program's second start against another user's socket: a listener bound at the name every
// start once used in /tmp, answering "ok" to whatever it hears, is handed no link, and the start
// does not end as if it had handed them over.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include "support/Peers.h"

namespace {

QString OldSharedName(const QString& dataFolder) {
    const QByteArray folder = QDir::cleanPath(QDir(dataFolder).absolutePath()).toUtf8();
    return QStringLiteral("gleaner-links-") +
           QString::fromLatin1(
               QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(24));
}

}  // namespace

TEST(LinkSocket, ASquatterAtTheOldSharedNameIsHandedNoLink) {
    for (const bool withRuntimeFolder : {true, false}) {
        SCOPED_TRACE(withRuntimeFolder ? "XDG_RUNTIME_DIR set" : "XDG_RUNTIME_DIR unset");
        QTemporaryDir home;
        QTemporaryDir runtime;
        QLocalServer squatter;
        QLocalServer::removeServer(OldSharedName(home.path()));
        ASSERT_TRUE(squatter.listen(OldSharedName(home.path())));
        QByteArray heard;
        QObject::connect(&squatter, &QLocalServer::newConnection, [&] {
            while (QLocalSocket* socket = squatter.nextPendingConnection()) {
                QObject::connect(socket, &QLocalSocket::readyRead, [&heard, socket] {
                    const QByteArray bytes = socket->readAll();
                    heard += bytes;
                    socket->write(QByteArray("ok\n").repeated(int(bytes.count('\n'))));
                });
            }
        });
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        if (withRuntimeFolder) {
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        }
        // No display: a start that keeps its links opens no window and ends at once.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), QString());
        QProcess second;
        second.setProcessEnvironment(environment);
        second.setProgram(QStringLiteral(GLEANER_PROGRAM));
        second.setArguments({QStringLiteral("--home"), home.path(),
                             QStringLiteral("xdcc://irc.test/#lab/XDCC|Bot/#1")});
        second.start();
        ASSERT_TRUE(WaitUntil([&] { return second.state() == QProcess::NotRunning; }, 30000));
        EXPECT_FALSE(second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0)
            << "the links were not handed over";
        EXPECT_TRUE(heard.isEmpty()) << heard.toStdString();
    }
}
