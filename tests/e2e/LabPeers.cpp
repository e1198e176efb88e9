#include "e2e/LabPeers.h"

LabPeers* LabPeers::Instance() {
    static LabPeers* peers = [] {
        auto* made = new LabPeers;
        ::testing::AddGlobalTestEnvironment(made);  // gtest owns it from here
        return made;
    }();
    return peers;
}

void LabPeers::SetUp() {
    if (!server.Start(&failure, kChannel, QStringLiteral("Gleaner lab channel"))) {
        return;
    }
    bot.Start(&failure, server.Port(), kBotNick, kChannel, kFiles);
}

void LabPeers::TearDown() {
    bot.Stop();
    server.Stop();
}

// Registered before main runs the tests.
[[maybe_unused]] static LabPeers* const kRegistered = LabPeers::Instance();

LabClient::LabClient(const QString& nick) {
    ClientEnvironment environment;
    environment.notifier = &notifier;
    environment.dataFolder = dataDir.path();
    environment.downloadFolder = dataDir.path();
    client = std::make_unique<Client>(environment);
    client->StartUp();
    Settings& settings = client->general.Settings;
    settings.nick = nick;
    settings.server = QStringLiteral("127.0.0.1");
    settings.port = LabPeers::Instance()->server.Port();
    settings.version = client->general.AppVersionText;
    settings.commandpause = 200;
    settings.msgoption = true;
    settings.passive = 0;
    settings.ChannelNames = QStringList{LabPeers::kChannel};
    client->general.ChannelBotTexts = QStringList{QStringLiteral("dcc")};
    client->prefs.Nickname = nick;
    client->prefs.ChannelList = settings.ChannelNames;
    client->commands.SetFullPause();
}

bool LabClient::ServerWindowHas(const QString& text) const {
    for (const QString& line : client->general.ServerWindowLines) {
        if (line.contains(text)) {
            return true;
        }
    }
    return false;
}

bool LabClient::LogHas(const QString& text) const {
    for (const QString& line : client->view.LogList.Items()) {
        if (line.mid(6) == text) {
            return true;
        }
    }
    return false;
}

QString LabClient::LogText() const {
    return client->view.LogList.Items().join('\n');
}
