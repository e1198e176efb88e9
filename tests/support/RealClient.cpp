#include "support/RealClient.h"

RealClient::RealClient(const QString& nick, quint16 port) {
    ClientEnvironment environment;
    environment.notifier = &notifier;
    environment.dataFolder = dataDir.path();
    environment.downloadFolder = dataDir.path();
    client = std::make_unique<Client>(environment);
    client->StartUp();
    Settings& settings = client->general.Settings;
    settings.nick = nick;
    settings.server = QStringLiteral("127.0.0.1");
    settings.port = port;
    settings.version = client->general.AppVersionText;
    settings.commandpause = 200;
    settings.msgoption = true;
    settings.passive = 0;
    settings.ChannelNames = QStringList{QStringLiteral("#lab")};
    client->general.ChannelBotTexts = QStringList{QStringLiteral("dcc")};
    client->prefs.Nickname = nick;
    client->prefs.ChannelList = settings.ChannelNames;
    client->commands.SetFullPause();
}

bool RealClient::ServerWindowHas(const QString& text) const {
    for (const QString& line : client->general.ServerWindowLines) {
        if (line.contains(text)) {
            return true;
        }
    }
    return false;
}

bool RealClient::LogHas(const QString& text) const {
    for (const QString& line : client->view.LogList.Items()) {
        if (line.mid(6) == text) {
            return true;
        }
    }
    return false;
}

QString RealClient::LogText() const {
    return client->view.LogList.Items().join('\n');
}
