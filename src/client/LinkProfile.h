#pragma once

#include <QString>

class Profiles;
struct General;
struct PreferencesWorkingCopy;

// What a run for links changes in the profile it loaded, in memory only (the profile file is
// left as it is): the server (the profile's login goes only to its own), the nick when one is
// given, the download folder, and a quiet, one-pass manner: no list requests (the link names the
// pack), no sounds, no relay, no automatic reconnect or re-request, and resume of partial files
// on.
struct LinkProfile {
    QString server;
    int port = 6667;
    // Over TLS (an xdccs:// link, or asked for); plain otherwise, unless the profile says TLS for
    // that host.
    bool tls = false;
    QString channel;
    // Empty: the profile's own.
    QString nick;
    // The download folder; empty: the profile's own.
    QString folder;
};

// Changes the working copy of the loaded profile and applies it.
void ApplyLinkProfile(PreferencesWorkingCopy& prefs, General& general, Profiles& profiles,
                      const LinkProfile& profile);
