#include "support/TestClient.h"

#include "session/StripFormatting.h"

TestClient::TestClient() {
    ClientEnvironment environment;
    environment.clock = &clock;
    environment.notifier = &notifier;
    environment.dataFolder = dataDir.path();
    environment.downloadFolder = downloadDir.path();
    environment.makeSocket = [this] {
        auto made = std::make_unique<ScriptedSocket>();
        socket = made.get();
        return made;
    };
    client = std::make_unique<Client>(environment);
    client->StartUp();
}

void TestClient::ApplyTestSettings(const QStringList& channels) {
    // Start-up loaded the default profile; tests count on nothing but what is set here.
    Settings& settings = client->general.Settings;
    settings = Settings{};
    settings.nick = QStringLiteral("Tester");
    settings.server = QStringLiteral("irc.test");
    settings.port = 6667;
    settings.commandpause = 250;
    settings.version = QStringLiteral("default");
    settings.msgoption = true;
    settings.ChannelNames = channels;
    client->general.ChannelBotTexts.clear();
    for (qsizetype i = 0; i < channels.size(); ++i) {
        client->general.ChannelBotTexts << QStringLiteral("dcc");
    }
    client->prefs.Nickname = settings.nick;
    client->prefs.ChannelList = channels;
    client->commands.SetFullPause();
}

void TestClient::ConnectAndRegister() {
    client->server.ConnectButtonClick();
    socket->Open();
    socket->TakeSentLines();
}

void TestClient::Feed(const QString& line) {
    client->dispatcher.DispatchServerLine(StripFormatting(line));
}

QStringList TestClient::LogMessages() const {
    QStringList messages;
    for (const QString& line : client->view.LogList.Items()) {
        messages << line.mid(6);
    }
    return messages;
}
