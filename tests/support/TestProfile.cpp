/*
 * Replaces the client's preferences working copy with a fresh one filled from the test's profile,
 * then applies it. It belongs after start-up, whose default profile it discards.
 */
#include "support/TestProfile.h"

#include "client/Client.h"

void ApplyTestProfile(Client& client, const TestProfile& profile) {
    PreferencesWorkingCopy& prefs = client.prefs;
    // Start-up loaded the default profile; tests count on nothing but what is set here.
    prefs = PreferencesWorkingCopy{};
    prefs.Nickname = profile.nick;
    prefs.ServerName = profile.server;
    prefs.ServerPort = QString::number(profile.port);
    prefs.chkTls = profile.tls ? 1 : 0;
    prefs.TimeBetweenCommandsText = QString::number(profile.commandpause);
    prefs.VersionText = profile.version;
    prefs.DownloadPath = client.profiles.DefaultDownloadFolder();
    prefs.SetUseMSGOption(true);
    prefs.ChannelList = profile.channels;
    client.general.ChannelBotTexts.clear();
    // Gives ChannelBotTexts one "dcc" entry for each channel; an empty channel list leaves both
    // empty.
    for (qsizetype i = 0; i < profile.channels.size(); ++i) {
        client.general.ChannelBotTexts << QStringLiteral("dcc");
    }
    client.profiles.ApplyPreferences();
}
