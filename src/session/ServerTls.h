#pragma once

#include <QObject>
#include <QString>

#include "platform/Certificates.h"

class AppLog;
class Notifier;
class ServerLink;
class TcpSocket;
struct Settings;

// TLS on the server connection: what the socket is given before each connect (TLS on or off,
// the certificate trusted for this server, the client certificate), the log line of an
// encrypted connection, and the question when the server's certificate fails its checks.
class ServerTls : public QObject {
    Q_OBJECT
public:
    ServerTls(TcpSocket& serverConnection, const Settings& settings, AppLog& log,
              Notifier& notifier, ServerLink& link);

    void PrepareConnection();

    // Socket events.
    void OnConnected();
    // The connection is closed at once; the question's answer may come much later.
    void OnCertificateRefused(const CertificateReport& report);

signals:
    // The user trusts a certificate for its server: the profile keeps the new entries.
    void TrustedFingerprintsChanged(const QString& entries);

private:
    void LoadClientCertificate();
    void Answer(const CertificateReport& report, bool trusted);

    TcpSocket& serverConnection_;
    const Settings& settings_;
    AppLog& log_;
    Notifier& notifier_;
    ServerLink& link_;
};
