// Links handed between two starts of the program over the local socket: the socket lives in the
// user's private runtime folder (or a private folder of the data folder), a socket another user
// bound first, at the old shared name or the new one, is handed nothing, and a peer of another
// user is refused by the receiver.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <future>

#include "client/LinkHandoff.h"

namespace {

const QStringList kLinks = {QStringLiteral("xdcc://irc.test/#lab/Bot/#1"),
                            QStringLiteral("xdcc://irc.test/#lab/Bot/#2")};

// A source that says every peer runs as another user.
std::optional<uid_t> AnotherUser(qintptr) {
    return ::geteuid() + 1;
}

class LinkHandoffTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid() && data.isValid());
        ASSERT_TRUE(QFile::setPermissions(runtime.path(), kPrivateFolder));
    }
    // The handing start runs beside the event loop that the listening one needs.
    static bool HandBeside(const QString& path, const PeerUidSource& peerUid = PeerUidOf) {
        auto handed = std::async(std::launch::async, [path, peerUid] {
            return LinkHandoff::HandTo(path, kLinks, 2000, peerUid);
        });
        while (handed.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
            QCoreApplication::processEvents();
        }
        return handed.get();
    }
    static constexpr QFileDevice::Permissions kPrivateFolder =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    QTemporaryDir runtime;
    QTemporaryDir data;
};

}  // namespace

TEST_F(LinkHandoffTest, TheSocketLivesInAPrivateFolderOnly) {
    const QString inRuntime = LinkHandoff::ServerName(data.path(), runtime.path());
    EXPECT_EQ(QFileInfo(inRuntime).path(), runtime.path());
    EXPECT_TRUE(QFileInfo(inRuntime).fileName().startsWith(QStringLiteral("gleaner-links-")));
    const QString inData = data.filePath(QStringLiteral("run/links"));
    // Unset, shared with others, or missing: the data folder's own private folder instead.
    for (const QString& runtimeFolder : {QString(), QDir::tempPath(), runtime.filePath("none")}) {
        EXPECT_EQ(LinkHandoff::ServerName(data.path(), runtimeFolder), inData) << runtimeFolder;
    }
    QFile::setPermissions(runtime.path(), kPrivateFolder | QFileDevice::ExeOther);
    EXPECT_EQ(LinkHandoff::ServerName(data.path(), runtime.path()), inData);
}

TEST_F(LinkHandoffTest, LinksReachTheUsersOwnListener) {
    for (const QString& runtimeFolder : {runtime.path(), QString()}) {
        LinkHandoff receiver;
        QSignalSpy received(&receiver, &LinkHandoff::LinkReceived);
        const QString path = LinkHandoff::ServerName(data.path(), runtimeFolder);
        QString error;
        ASSERT_TRUE(receiver.ListenAt(path, &error)) << error.toStdString();
        EXPECT_TRUE(HandBeside(path)) << path.toStdString();
        QTRY_COMPARE(received.size(), 2);
        EXPECT_EQ(received.at(1).at(0).toString(), kLinks.at(1));
        EXPECT_EQ(QFileInfo(QFileInfo(path).path()).permissions() & 0077, 0) << path.toStdString();
    }
}

TEST_F(LinkHandoffTest, ASocketSquattedAtTheOldSharedNameIsHandedNothing) {
    // Another user's listener at the name every start once used, in /tmp.
    const QByteArray folder = QDir::cleanPath(QDir(data.path()).absolutePath()).toUtf8();
    const QString oldName =
        QStringLiteral("gleaner-links-") +
        QString::fromLatin1(
            QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(24));
    QLocalServer squatter;
    QLocalServer::removeServer(oldName);
    ASSERT_TRUE(squatter.listen(oldName));
    for (const QString& runtimeFolder : {runtime.path(), QString()}) {
        EXPECT_FALSE(HandBeside(LinkHandoff::ServerName(data.path(), runtimeFolder)));
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(squatter.hasPendingConnections());
}

TEST_F(LinkHandoffTest, AListenerOfAnotherUserAtTheNewNameIsHandedNothing) {
    QLocalServer squatter;
    const QString path = LinkHandoff::ServerName(data.path(), runtime.path());
    ASSERT_TRUE(squatter.listen(path));
    QByteArray heard;
    QObject::connect(&squatter, &QLocalServer::newConnection, [&] {
        while (QLocalSocket* socket = squatter.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::readyRead,
                             [&heard, socket] { heard += socket->readAll(); });
        }
    });
    EXPECT_FALSE(HandBeside(path, AnotherUser));
    QTest::qWait(50);
    EXPECT_TRUE(heard.isEmpty()) << heard.toStdString();
}

TEST_F(LinkHandoffTest, APeerOfAnotherUserIsRefusedByTheListener) {
    LinkHandoff receiver(AnotherUser);
    QSignalSpy received(&receiver, &LinkHandoff::LinkReceived);
    const QString path = LinkHandoff::ServerName(data.path(), runtime.path());
    QString error;
    ASSERT_TRUE(receiver.ListenAt(path, &error)) << error.toStdString();
    EXPECT_FALSE(HandBeside(path));
    QTest::qWait(50);
    EXPECT_EQ(received.size(), 0);
}

TEST_F(LinkHandoffTest, ASocketFolderOthersMayEnterIsNotListenedIn) {
    const QString open = data.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkpath(open));
    QFile::setPermissions(open, kPrivateFolder | QFileDevice::ReadOther | QFileDevice::ExeOther);
    LinkHandoff receiver;
    QString error;
    EXPECT_FALSE(receiver.ListenAt(open + QStringLiteral("/links"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(open + QStringLiteral("/links")));
}
