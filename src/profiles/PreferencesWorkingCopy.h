#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// The preferences window's fields: the working copy of a profile. Loading fills it,
// ApplyPreferences copies it into Settings, saving reads it. Values are the built-in ones until a
// profile is loaded.
struct PreferencesWorkingCopy {
    QString VersionText;
    QString Nickname;
    QString ServerName;
    QString ServerPort;
    QString TimeBetweenCommandsText = QStringLiteral("250");
    // The user's download folder with a final "/"; set by the client at construction.
    QString DownloadPath;
    std::int16_t SoundsCheck = 0;
    std::int16_t DCCResume = 0;
    std::int16_t DCCRelayCheck = 0;
    QString DCCRelayNickText;
    bool UseMSGOption = false;
    bool UseCTCPOption = false;
    std::int16_t chkHidePingPong = 0;
    std::int16_t chkReconnect = 0;
    std::int16_t chkTrackQueues = 0;
    std::int16_t chkAutoRequest = 0;
    std::int16_t chkAutoResume = 0;
    std::int16_t chkPassive = 0;
    std::int16_t chkCheckForNewVersion = 0;
    std::int16_t chkTrayMinimise = 0;
    // Passive DCC: the address to announce and the ports to listen on; empty for the defaults.
    QString DCCAddressText;
    QString DCCPortsText;
    // The server connection over TLS (0 or 1), the certificates trusted by fingerprint, and the
    // client certificate's PEM file; off and empty for the defaults.
    std::int16_t chkTls = 0;
    QString TlsFingerprintText;
    QString TlsCertFileText;
    // The login with the server's services; empty for none.
    QString SaslAccountText;
    QString SaslPasswordText;
    std::int16_t chkSaslRequired = 0;
    // Channel names; their filter texts are General::ChannelBotTexts, entry for entry.
    QStringList ChannelList;

    // The two bot-comms option buttons share a frame: turning one on turns the other off.
    void SetUseMSGOption(bool on) {
        UseMSGOption = on;
        UseCTCPOption = UseCTCPOption && !on;
    }
    void SetUseCTCPOption(bool on) {
        UseCTCPOption = on;
        UseMSGOption = UseMSGOption && !on;
    }
};
