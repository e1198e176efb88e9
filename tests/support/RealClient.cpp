#include "support/RealClient.h"

#include "support/TestProfile.h"

RealClient::RealClient(const QString& nick, quint16 port, const QString& channel) {
    const ClientEnvironment environment{
        .clock = clock,
        .notifier = notifier,
        .sounds = sounds,
        .dataFolder = dataDir.path(),
        .downloadFolder = dataDir.path(),
        .makeSocket = {},
        .identPort = 0,
        .identAddress = QHostAddress::LocalHost,
        .webHost = kWebHost,
    };
    client = std::make_unique<Client>(environment);
    client->StartUp();
    // A test client never asks the maker's host; the check has tests of its own.
    client->versionCheck.DisableTimer();
    TestProfile profile;
    profile.nick = nick;
    profile.server = QStringLiteral("127.0.0.1");
    profile.version = client->general.AppVersionText;
    profile.commandpause = 200;
    profile.channels = {channel};
    ApplyTestProfile(*client, profile);
    client->general.Settings.port = port;
}

bool RealClient::ServerWindowHas(const QString& text) const {
    for (const QString& line : client->log.ServerWindowLines()) {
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
