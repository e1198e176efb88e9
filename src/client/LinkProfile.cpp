/*
 * Writes a link's server, channel and folder and a set of fixed choices over the loaded working
 * copy, then has the profiles apply them together.
 */
#include "client/LinkProfile.h"

#include <QDir>

#include "client/LinkTarget.h"
#include "platform/FileProbes.h"
#include "profiles/PreferencesWorkingCopy.h"
#include "profiles/Profiles.h"
#include "session/General.h"

void ApplyLinkProfile(PreferencesWorkingCopy& prefs, General& general, Profiles& profiles,
                      const LinkProfile& profile) {
    // Computed before the fields below are overwritten, as it compares the link with the profile's
    // own server.
    const LinkTarget target =
        TargetOf({profile.server, profile.port, profile.tls},
                 {prefs.ServerName, prefs.ServerPort.toInt(), prefs.chkTls != 0});
    prefs.ServerName = target.Server.Host;
    prefs.ServerPort = QString::number(target.Server.Port);
    prefs.chkTls = target.Server.Tls ? 1 : 0;
    if (!profile.nick.isEmpty()) {
        prefs.Nickname = profile.nick;
    }
    if (!profile.folder.isEmpty()) {
        prefs.DownloadPath = WithFinalSlash(QDir(profile.folder).absolutePath());
    }
    prefs.ChannelList = {profile.channel};
    // One text for the one channel above: the two lists are matched by position.
    general.ChannelBotTexts = {QStringLiteral("dcc")};
    prefs.chkPassive = 1;
    prefs.SoundsCheck = 0;
    prefs.DCCRelayCheck = 0;
    prefs.DCCResume = 1;
    prefs.chkReconnect = 0;
    prefs.chkAutoResume = 0;
    prefs.chkTrackQueues = 1;
    prefs.chkCheckForNewVersion = 0;
    profiles.ApplyPreferences();
    // Set after ApplyPreferences, so that applying cannot overwrite it.
    general.Settings.withoutLogin = !target.WithLogin;
}
