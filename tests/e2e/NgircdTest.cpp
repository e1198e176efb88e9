// The client against a real IRC server (Debian's ngircd) on 127.0.0.1.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "session/Client.h"
#include "support/Peers.h"

namespace {

constexpr int kWaitMs = 15000;

bool ServerWindowHas(const Client& client, const QString& text) {
    for (const QString& line : client.general.ServerWindowLines) {
        if (line.contains(text)) {
            return true;
        }
    }
    return false;
}

bool LogHas(const Client& client, const QString& text) {
    for (const QString& line : client.view.LogList.Items()) {
        if (line.mid(6) == text) {
            return true;
        }
    }
    return false;
}

}  // namespace

TEST(Ngircd, ConnectsRegistersAnswersPingAndQuits) {
    NgircdServer server;
    QString error;
    if (!server.Start(&error)) {
        GTEST_FAIL() << error.toStdString();
    }

    QTemporaryDir dataDir;
    RecordingNotifier notifier;
    ClientEnvironment environment;
    environment.notifier = &notifier;
    environment.dataFolder = dataDir.path();
    environment.downloadFolder = dataDir.path();
    Client client(environment);
    client.StartUp();
    Settings& settings = client.general.Settings;
    settings.nick = QStringLiteral("Gleaner");
    settings.server = QStringLiteral("127.0.0.1");
    settings.port = server.Port();
    settings.version = client.general.AppVersionText;
    settings.commandpause = 200;
    settings.ChannelNames = QStringList{QStringLiteral("#lab")};
    client.general.ChannelBotTexts = QStringList{QStringLiteral("dcc")};
    client.prefs.Nickname = settings.nick;
    client.prefs.ChannelList = settings.ChannelNames;
    client.commands.SetFullPause();

    client.server.ConnectButtonClick();
    ASSERT_TRUE(WaitUntil([&] { return ServerWindowHas(client, QStringLiteral(" 001 Gleaner ")); },
                          kWaitMs))
        << server.Log().toStdString();
    EXPECT_EQ(client.ServerConnection().State(), TcpSocket::sckConnected);

    // The server checks on an idle client with a PING; the client answers at once.
    ASSERT_TRUE(
        WaitUntil([&] { return ServerWindowHas(client, QStringLiteral("PING :")); }, kWaitMs));
    ASSERT_TRUE(WaitUntil(
        [&] { return ServerWindowHas(client, QStringLiteral("* PONG 127.0.0.1")); }, kWaitMs));

    QSignalSpy ended(&client.exitSequence, &ExitSequence::ProgramEnded);
    client.exitSequence.ExitButtonClick();
    ASSERT_TRUE(WaitUntil([&] { return ended.count() == 1; }, kWaitMs));
    EXPECT_TRUE(LogHas(client, QStringLiteral("Logging off server. Please wait")));
    EXPECT_TRUE(LogHas(client, QStringLiteral("Successfully disconnected from 127.0.0.1")))
        << client.view.LogList.Items().join('\n').toStdString();
    EXPECT_EQ(client.ServerConnection().State(), TcpSocket::sckClosed);
    EXPECT_TRUE(notifier.shown.empty());
}
