/*
 * Carries the profile's TLS settings to the server socket and deals with a certificate that fails
 * its checks. PrepareConnection has to run before a connect, since it fills the socket's options
 * afresh from the settings. A refused certificate ends the link first and is asked about
 * afterwards; a yes goes out as a signal carrying the new entries, and the link may then be
 * started again. The settings are only read here, so storing those entries is left to whoever
 * receives the signal.
 */
#include "session/ServerTls.h"

#include <QPointer>

#include "platform/Notifier.h"
#include "platform/TcpSocket.h"
#include "session/AppLog.h"
#include "session/General.h"
#include "session/ServerLink.h"
#include "session/TrustedFingerprints.h"

namespace {

QString ServerText(const CertificateReport& report) {
    return report.host + QLatin1Char(':') + QString::number(report.port);
}

QString QuestionText(const CertificateReport& report) {
    const QString lineBreak = QStringLiteral("\r\n");
    QString text = QStringLiteral("The certificate of ") + ServerText(report) +
                   QStringLiteral(" failed its checks:") + lineBreak;
    for (const QString& failure : report.failures) {
        text += QStringLiteral("- ") + failure + lineBreak;
    }
    text += lineBreak + QStringLiteral("Issued to: ") + report.subject + lineBreak +
            QStringLiteral("Issued by: ") + report.issuer + lineBreak +
            QStringLiteral("Valid until: ") +
            report.expiry.toString(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'")) + lineBreak +
            QStringLiteral("Names: ") + report.names.join(QStringLiteral(", ")) + lineBreak +
            QStringLiteral("SHA-256: ") + FingerprintText(report.digest) + lineBreak + lineBreak +
            QStringLiteral(
                "The connection is closed. Trust this certificate for this server "
                "and connect again?");
    return text;
}

}  // namespace

ServerTls::ServerTls(TcpSocket& serverConnection, const Settings& settings, AppLog& log,
                     Notifier& notifier, ServerLink& link)
    : serverConnection_(serverConnection),
      settings_(settings),
      log_(log),
      notifier_(notifier),
      link_(link) {}

void ServerTls::PrepareConnection() {
    TlsOptions& tls = serverConnection_.Tls;
    tls.enabled = settings_.tls;
    // Looked up anew for the server now in the profile, so a digest accepted for one host and port
    // is not carried over to another; without an entry it is empty.
    tls.trustedDigest =
        TrustedDigestFor(settings_.tlsfingerprint,
                         ServerKey(settings_.server, static_cast<quint16>(settings_.port)));
    // Cleared first, because the options outlive a connection: a certificate loaded for an earlier
    // connect would otherwise still be offered when the condition below is false.
    tls.clientCertificate.reset();
    // The certificate is a login: it goes only to the profile's own server.
    if (settings_.tls && !settings_.tlscertfile.isEmpty() && !settings_.withoutLogin) {
        LoadClientCertificate();
    }
}

// A certificate that cannot be used is no reason not to connect: the server may not need it.
void ServerTls::LoadClientCertificate() {
    QString error;
    // The leading :: picks the free function; without it the name would find this method, which
    // takes no arguments.
    serverConnection_.Tls.clientCertificate =
        ::LoadClientCertificate(settings_.tlscertfile, &error);
    if (!serverConnection_.Tls.clientCertificate) {
        log_.AddToLog(QStringLiteral("Client certificate not used: ") + settings_.tlscertfile +
                      QStringLiteral(": ") + error);
    }
}

void ServerTls::OnConnected() {
    const QString encryption = serverConnection_.EncryptionText();
    // An empty text means there is no encryption to report, so a plain connection logs nothing.
    if (encryption.isEmpty()) {
        return;
    }
    log_.AddToLog(QStringLiteral("Encrypted connection: ") + encryption +
                  (serverConnection_.TrustedByDigest()
                       ? QStringLiteral(" (certificate trusted by its fingerprint)")
                       : QString()));
}

void ServerTls::OnCertificateRefused(const CertificateReport& report) {
    log_.AddToLog(QStringLiteral("Certificate of ") + ServerText(report) +
                  QStringLiteral(" failed its checks: ") +
                  report.failures.join(QStringLiteral("; ")));
    // Comes before the question, so that no automatic reconnect runs into the same certificate
    // while the user is still deciding.
    link_.Abandon();
    // The answer may arrive after this object is gone: the QPointer is then null and the answer is
    // dropped. The report is captured by value because the reference need not last that long.
    QPointer<ServerTls> self(this);
    notifier_.AskYesNo(QuestionText(report), MessageIcon::Exclamation,
                       QStringLiteral("Server certificate"), [self, report](bool yes) {
                           if (self) {
                               self->Answer(report, yes);
                           }
                       });
}

void ServerTls::Answer(const CertificateReport& report, bool trusted) {
    if (!trusted) {
        log_.AddToLog(QStringLiteral("Certificate refused: the connection to ") +
                      ServerText(report) + QStringLiteral(" stays closed"));
        return;
    }
    const QString key = ServerKey(report.host, report.port);
    // The entries are read from the settings now, not when the question was asked, so changes made
    // meanwhile are kept. The signal precedes the reconnect because PrepareConnection takes the
    // trusted digest from those settings.
    emit TrustedFingerprintsChanged(
        WithTrustedDigest(settings_.tlsfingerprint, key, report.digest));
    log_.AddToLog(QStringLiteral("Certificate trusted for ") + ServerText(report) +
                  QStringLiteral(" (SHA-256 ") + FingerprintText(report.digest) +
                  QStringLiteral(")"));
    // Connected again only to the server that was asked about, and only when nothing else has
    // been started meanwhile.
    const bool sameServer =
        key == ServerKey(settings_.server, static_cast<quint16>(settings_.port));
    // ConnectButtonClick is a toggle, so on a connection that is already up or under way it would
    // not simply connect; hence the check for a closed socket.
    if (sameServer && serverConnection_.State() == TcpSocket::sckClosed &&
        !link_.ReconnectPending()) {
        link_.ConnectButtonClick();
    }
}
