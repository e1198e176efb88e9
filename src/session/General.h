#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// The in-memory settings, one field per profile key. The profile fills them (ApplyPreferences,
// and one text setting at a time when it is stored); a pack link then adds its channel and points
// server, port and tls at its own host (LinkRequests), which the profile file never sees.
struct Settings {
    QString version;
    QString nick;
    QString server;
    // Held as 1..65535; a 16-bit signed field would refuse valid ports above 32767.
    int port = 0;
    QString path;
    std::int16_t commandpause = 0;
    std::int16_t sounds = 0;
    std::int16_t dccresume = 0;
    std::int16_t dccrelay = 0;
    QString dccrelaynick;
    bool msgoption = false;
    bool ctcpoption = false;
    bool hidepingpong = false;
    bool reconnect = false;
    std::int16_t trackqueues = 0;
    std::int16_t autorequest = 0;
    std::int16_t autoresume = 0;
    std::int16_t passive = 0;
    std::int16_t checkfornewversion = 0;
    std::int16_t trayminimise = 0;
    // Passive DCC: the address a bot is told to connect to (empty: our end of the server
    // connection), and the ports to listen on ("first-last"; empty: any).
    QString dccaddress;
    QString dccports;
    // The server connection over TLS; the certificates trusted by fingerprint, one per server
    // ("host:port=FINGERPRINT" entries); a PEM file with a client certificate and its key.
    bool tls = false;
    QString tlsfingerprint;
    QString tlscertfile;
    // The login with the server's services: an account and its password (PLAIN), or the client
    // certificate of the TLS connection (EXTERNAL); all empty for no login. Required: a failed
    // login ends the connection instead of going on without it.
    QString saslaccount;
    QString saslpassword;
    bool saslrequired = false;
    // Server, port and tls point at a link's host, not the profile's: the login above is the
    // profile's server's alone and is not offered there. Never read from or written to a file.
    bool withoutLogin = false;
    QStringList ChannelNames;
};

// The channel-mode prefixes a server may put before names, until its 005 reply says which.
inline const QString kDefaultNickPrefixes = QStringLiteral("~&@%+");

// The application state that the subsystems share; one per running client.
struct General {
    QString AppName;
    QString AppVersionText;
    QString CurrentIniFile;
    QString CurrentNick;
    // The prefixes of the server connected to (its 005 PREFIX=), taken off names.
    QString NickPrefixes = kDefaultNickPrefixes;
    ::Settings Settings;
    // Filter texts of the channels, entry i belonging to channel list entry i.
    QStringList ChannelBotTexts;
    // The data folder: profiles, the marker file, version.txt. Ends without a separator.
    QString DataFolder;
};
