#pragma once

#include <QString>

// A server as a connection names it.
struct ServerAddress {
    QString Host;
    int Port = 0;
    bool Tls = false;
};

// Where a link's packs are fetched: the profile's own server when the link names it, the link's
// otherwise. The profile's login (SASL, the client certificate) goes only to the profile's own
// host and port, and a link never turns TLS off for the host whose profile says TLS.
struct LinkTarget {
    ServerAddress Server;
    bool WithLogin = false;
};

LinkTarget TargetOf(const ServerAddress& link, const ServerAddress& profile);
