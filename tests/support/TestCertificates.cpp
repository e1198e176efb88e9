#include "support/TestCertificates.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>

#include "platform/Certificates.h"

namespace {

// The authority's own settings, so that the system's openssl.cnf changes nothing.
const char* const kOpensslConfig =
    "[req]\n"
    "distinguished_name = dn\n"
    "prompt = no\n"
    "[dn]\n"
    "CN = placeholder\n"
    "[ca]\n"
    "default_ca = lab\n"
    "[lab]\n"
    "database = index.txt\n"
    "new_certs_dir = .\n"
    "serial = serial\n"
    "default_md = sha256\n"
    "policy = any\n"
    "copy_extensions = copy\n"
    "unique_subject = no\n"
    "[any]\n"
    "commonName = supplied\n"
    "[authority]\n"
    "basicConstraints = critical,CA:TRUE\n"
    "keyUsage = critical,keyCertSign,cRLSign\n"
    "subjectKeyIdentifier = hash\n"
    "[leaf]\n"
    "basicConstraints = CA:FALSE\n"
    "keyUsage = critical,digitalSignature\n"
    "extendedKeyUsage = serverAuth,clientAuth\n";

const QString kLoopbackNames = QStringLiteral("DNS:localhost,IP:127.0.0.1");
// Valid from now for two days.
const QStringList kCurrent = {QStringLiteral("-days"), QStringLiteral("2")};

// Two days long, a year ago.
QStringList Expired() {
    const QDateTime start = QDateTime::currentDateTimeUtc().addYears(-1);
    const QString format = QStringLiteral("yyyyMMddHHmmss'Z'");
    return {QStringLiteral("-startdate"), start.toString(format), QStringLiteral("-enddate"),
            start.addDays(2).toString(format)};
}

QStringList NewKey(const QString& keyFile) {
    return {QStringLiteral("-newkey"),
            QStringLiteral("ec"),
            QStringLiteral("-pkeyopt"),
            QStringLiteral("ec_paramgen_curve:prime256v1"),
            QStringLiteral("-nodes"),
            QStringLiteral("-keyout"),
            keyFile};
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

bool TestCertificates::Make(QString* error) {
    if (!dir_.isValid() ||
        !WriteFile(dir_.filePath(QStringLiteral("openssl.cnf")), kOpensslConfig) ||
        !WriteFile(dir_.filePath(QStringLiteral("index.txt")), {}) ||
        !WriteFile(dir_.filePath(QStringLiteral("serial")), "01\n")) {
        *error = QStringLiteral("cannot write the certificates' folder");
        return false;
    }
    const QString authority = dir_.filePath(QStringLiteral("authority"));
    const QStringList makeAuthority =
        QStringList{QStringLiteral("req"),         QStringLiteral("-x509"),
                    QStringLiteral("-config"),     QStringLiteral("openssl.cnf"),
                    QStringLiteral("-extensions"), QStringLiteral("authority")} +
        NewKey(authority + QStringLiteral(".key")) +
        QStringList{QStringLiteral("-out"),  AuthorityFile(),
                    QStringLiteral("-days"), QStringLiteral("2"),
                    QStringLiteral("-subj"), QStringLiteral("/CN=Gleaner Test Authority")};
    return Run(makeAuthority, error) && MakeSigned(Kind::Valid, kLoopbackNames, kCurrent, error) &&
           MakeSigned(Kind::Expired, kLoopbackNames, Expired(), error) &&
           MakeSigned(Kind::WrongName, QStringLiteral("DNS:irc.elsewhere.example"), kCurrent,
                      error) &&
           MakeSigned(Kind::Client, {}, kCurrent, error) &&
           MakeSelfSigned(Kind::SelfSigned, error) && MakeSelfSigned(Kind::OtherSelfSigned, error);
}

QString TestCertificates::Base(Kind kind) const {
    static const char* const kNames[] = {"valid",      "expired",         "wrongname",
                                         "selfsigned", "otherselfsigned", "client"};
    return dir_.filePath(QLatin1String(kNames[static_cast<int>(kind)]));
}

QString TestCertificates::File(Kind kind) const {
    return Base(kind) + QStringLiteral(".pem");
}

QString TestCertificates::AuthorityFile() const {
    return dir_.filePath(QStringLiteral("authority.crt"));
}

QList<QSslCertificate> TestCertificates::Authority() const {
    return QSslCertificate::fromPath(AuthorityFile());
}

QSslCertificate TestCertificates::Certificate(Kind kind) const {
    const QList<QSslCertificate> found = QSslCertificate::fromPath(File(kind));
    return found.isEmpty() ? QSslCertificate() : found.first();
}

QList<QSslCertificate> TestCertificates::AuthorityFromEnvironment() {
    const QString path = qEnvironmentVariable(kAuthorityVariable);
    return path.isEmpty() ? QList<QSslCertificate>() : QSslCertificate::fromPath(path);
}

bool TestCertificates::Run(const QStringList& arguments, QString* error) const {
    QProcess openssl;
    openssl.setWorkingDirectory(dir_.path());
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        *error = QStringLiteral("openssl ") + arguments.first() + QStringLiteral(" failed: ") +
                 openssl.errorString() + QLatin1Char(' ') +
                 QString::fromLocal8Bit(openssl.readAll());
        return false;
    }
    return true;
}

bool TestCertificates::MakeSigned(Kind kind, const QString& names, const QStringList& validity,
                                  QString* error) {
    const QString base = Base(kind);
    const QString subject = kind == Kind::Client ? QStringLiteral("/CN=gleaner-client")
                                                 : QStringLiteral("/CN=localhost");
    QStringList request = QStringList{QStringLiteral("req"), QStringLiteral("-config"),
                                      QStringLiteral("openssl.cnf")} +
                          NewKey(base + QStringLiteral(".key")) +
                          QStringList{QStringLiteral("-out"), base + QStringLiteral(".csr"),
                                      QStringLiteral("-subj"), subject};
    if (!names.isEmpty()) {
        request << QStringLiteral("-addext") << QStringLiteral("subjectAltName=") + names;
    }
    const QStringList sign = QStringList{QStringLiteral("ca"),
                                         QStringLiteral("-batch"),
                                         QStringLiteral("-config"),
                                         QStringLiteral("openssl.cnf"),
                                         QStringLiteral("-extensions"),
                                         QStringLiteral("leaf"),
                                         QStringLiteral("-notext"),
                                         QStringLiteral("-cert"),
                                         AuthorityFile(),
                                         QStringLiteral("-keyfile"),
                                         dir_.filePath(QStringLiteral("authority.key")),
                                         QStringLiteral("-in"),
                                         base + QStringLiteral(".csr"),
                                         QStringLiteral("-out"),
                                         base + QStringLiteral(".crt")} +
                             validity;
    return Run(request, error) && Run(sign, error) && Combine(kind, error);
}

bool TestCertificates::MakeSelfSigned(Kind kind, QString* error) {
    const QString base = Base(kind);
    const QStringList make =
        QStringList{QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-config"),
                    QStringLiteral("openssl.cnf")} +
        NewKey(base + QStringLiteral(".key")) +
        QStringList{QStringLiteral("-out"),    base + QStringLiteral(".crt"),
                    QStringLiteral("-days"),   QStringLiteral("2"),
                    QStringLiteral("-subj"),   QStringLiteral("/CN=localhost"),
                    QStringLiteral("-addext"), QStringLiteral("subjectAltName=") + kLoopbackNames};
    return Run(make, error) && Combine(kind, error);
}

bool TestCertificates::Combine(Kind kind, QString* error) const {
    const QString base = Base(kind);
    if (!WriteFile(File(kind), ReadFile(base + QStringLiteral(".crt")) +
                                   ReadFile(base + QStringLiteral(".key")))) {
        *error = QStringLiteral("cannot write ") + File(kind);
        return false;
    }
    return true;
}

TlsLoopbackServer::TlsLoopbackServer(const QString& pemFile, QSslSocket::PeerVerifyMode clients) {
    Serve(pemFile, clients);
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QSslServer::pendingConnectionAvailable, &server,
                     [this] { peer = qobject_cast<QSslSocket*>(server.nextPendingConnection()); });
}

void TlsLoopbackServer::Serve(const QString& pemFile, QSslSocket::PeerVerifyMode clients) {
    QString error;
    const std::optional<ClientCertificate> own = LoadClientCertificate(pemFile, &error);
    EXPECT_TRUE(own) << error.toStdString();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    if (own) {
        configuration.setLocalCertificate(own->certificate);
        configuration.setPrivateKey(own->key);
    }
    configuration.setPeerVerifyMode(clients);
    server.setSslConfiguration(configuration);
}
