/*
 * Builds a small certificate authority with the openssl program and serves the results over TLS on
 * the loopback address. Make must succeed before the files are used: it writes the authority's
 * working files, creates the authority, then makes each kind of certificate, signed or
 * self-signed. All steps share the temporary folder, and each certificate ends up joined with its
 * key in one PEM file. TlsLoopbackServer loads such a file and hands out the latest connection as
 * peer.
 */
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
    // UTC, because the format ends in a literal Z. A run at noon on 10 June gives a start at noon
    // on 10 June of the year before and an end at noon on 12 June of that year.
    const QDateTime start = QDateTime::currentDateTimeUtc().addYears(-1);
    const QString format = QStringLiteral("yyyyMMddHHmmss'Z'");
    return {QStringLiteral("-startdate"), start.toString(format), QStringLiteral("-enddate"),
            start.addDays(2).toString(format)};
}

QStringList NewKey(const QString& keyFile) {
    // The key is written without a passphrase (-nodes), so openssl does not stop to ask for one.
    return {QStringLiteral("-newkey"),
            QStringLiteral("ec"),
            QStringLiteral("-pkeyopt"),
            QStringLiteral("ec_paramgen_curve:prime256v1"),
            QStringLiteral("-nodes"),
            QStringLiteral("-keyout"),
            keyFile};
}

// Arguments without blanks of their own, written as one text.
QStringList Words(const char* text) {
    // Two blanks in a row would give an empty argument. File paths are added as separate list
    // items, since a folder's name may hold blanks.
    return QString::fromLatin1(text).split(QLatin1Char(' '));
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A short write counts as failure.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

bool TestCertificates::Make(QString* error) {
    // "openssl ca" needs its database and serial file to exist beforehand: the database starts
    // empty, and the first certificate signed gets serial number 01.
    if (!dir_.isValid() ||
        !WriteFile(dir_.filePath(QStringLiteral("openssl.cnf")), kOpensslConfig) ||
        !WriteFile(dir_.filePath(QStringLiteral("index.txt")), {}) ||
        !WriteFile(dir_.filePath(QStringLiteral("serial")), "01\n")) {
        *error = QStringLiteral("cannot write the certificates' folder");
        return false;
    }
    // With -x509 the request is signed by its own key at once, which makes this the root. The
    // extensions come from the [authority] section, whose CA:TRUE lets it sign the others.
    const QStringList makeAuthority =
        Words("req -x509 -config openssl.cnf -extensions authority -days 2") +
        NewKey(dir_.filePath(QStringLiteral("authority.key"))) +
        QStringList{QStringLiteral("-out"), AuthorityFile(), QStringLiteral("-subj"),
                    QStringLiteral("/CN=Gleaner Test Authority")};
    // The authority must come first, as MakeSigned uses its certificate and key. The chain stops
    // at the first failure, so *error keeps the message of the step that failed.
    return Run(makeAuthority, error) && MakeSigned(Kind::Valid, kLoopbackNames, kCurrent, error) &&
           MakeSigned(Kind::Expired, kLoopbackNames, Expired(), error) &&
           MakeSigned(Kind::WrongName, QStringLiteral("DNS:irc.elsewhere.example"), kCurrent,
                      error) &&
           MakeSigned(Kind::Client, {}, kCurrent, error) &&
           MakeSelfSigned(Kind::SelfSigned, error) && MakeSelfSigned(Kind::OtherSelfSigned, error);
}

QString TestCertificates::Base(Kind kind) const {
    // Indexed by the enum's value, so the order must follow Kind: Client is 5 and gives "client".
    // A new kind needs its name at the same position.
    static const char* const kNames[] = {"valid",      "expired",         "wrongname",
                                         "selfsigned", "otherselfsigned", "client"};
    return dir_.filePath(QLatin1String(kNames[static_cast<int>(kind)]));
}

QString TestCertificates::File(Kind kind) const {
    return Base(kind) + QStringLiteral(".pem");
}

QString TestCertificates::CertificateFile(Kind kind) const {
    return Base(kind) + QStringLiteral(".crt");
}

QString TestCertificates::KeyFile(Kind kind) const {
    return Base(kind) + QStringLiteral(".key");
}

QString TestCertificates::AuthorityFile() const {
    return dir_.filePath(QStringLiteral("authority.crt"));
}

QList<QSslCertificate> TestCertificates::Authority() const {
    return QSslCertificate::fromPath(AuthorityFile());
}

QSslCertificate TestCertificates::Certificate(Kind kind) const {
    // The key in the same file is passed over, as only certificate blocks are read. A missing file
    // gives a null certificate.
    const QList<QSslCertificate> found = QSslCertificate::fromPath(File(kind));
    return found.isEmpty() ? QSslCertificate() : found.first();
}

QList<QSslCertificate> TestCertificates::AuthorityFromEnvironment() {
    // An unset variable and an empty one are treated alike.
    const QString path = qEnvironmentVariable(kAuthorityVariable);
    return path.isEmpty() ? QList<QSslCertificate>() : QSslCertificate::fromPath(path);
}

bool TestCertificates::Run(const QStringList& arguments, QString* error) const {
    QProcess openssl;
    // The configuration names index.txt, serial and the output folder by relative paths, and the
    // arguments name openssl.cnf the same way, so openssl has to run in this folder.
    openssl.setWorkingDirectory(dir_.path());
    // openssl explains its failures on standard error; merging the channels brings that text into
    // the message below.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    // The wait, at most 30 seconds, also fails when the program cannot be started. A crash and a
    // nonzero exit code are checked separately, because the wait succeeds for both.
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
    const QString request = Base(kind) + QStringLiteral(".csr");
    const QString subject = kind == Kind::Client ? QStringLiteral("/CN=gleaner-client")
                                                 : QStringLiteral("/CN=localhost");
    QStringList makeRequest =
        Words("req -config openssl.cnf") + NewKey(KeyFile(kind)) +
        QStringList{QStringLiteral("-out"), request, QStringLiteral("-subj"), subject};
    // The names travel in the request, and "copy_extensions = copy" carries them into the signed
    // certificate. The client certificate passes no names and so gets no such extension.
    if (!names.isEmpty()) {
        makeRequest << QStringLiteral("-addext") << QStringLiteral("subjectAltName=") + names;
    }
    // -batch signs without asking for confirmation, and -notext keeps the readable dump out of the
    // file. Several kinds share the subject /CN=localhost, which the database accepts only because
    // of "unique_subject = no".
    const QStringList sign = Words("ca -batch -config openssl.cnf -extensions leaf -notext -cert") +
                             QStringList{AuthorityFile(),
                                         QStringLiteral("-keyfile"),
                                         dir_.filePath(QStringLiteral("authority.key")),
                                         QStringLiteral("-in"),
                                         request,
                                         QStringLiteral("-out"),
                                         CertificateFile(kind)} +
                             validity;
    // Each step reads what the one before it wrote: the request, then the signed certificate.
    return Run(makeRequest, error) && Run(sign, error) && Combine(kind, error);
}

bool TestCertificates::MakeSelfSigned(Kind kind, QString* error) {
    // The word list ends with -addext, so the next item, the names, becomes its value. Each call
    // makes a new key, so the two self-signed kinds differ although their subject and names are
    // the same.
    const QStringList make = Words("req -x509 -config openssl.cnf") + NewKey(KeyFile(kind)) +
                             QStringList{QStringLiteral("-out"), CertificateFile(kind)} +
                             Words("-days 2 -subj /CN=localhost -addext") +
                             QStringList{QStringLiteral("subjectAltName=") + kLoopbackNames};
    return Run(make, error) && Combine(kind, error);
}

bool TestCertificates::Combine(Kind kind, QString* error) const {
    if (!WriteFile(File(kind), ReadFile(CertificateFile(kind)) + ReadFile(KeyFile(kind)))) {
        *error = QStringLiteral("cannot write ") + File(kind);
        return false;
    }
    return true;
}

TlsLoopbackServer::TlsLoopbackServer(const QString& pemFile, QSslSocket::PeerVerifyMode clients) {
    Serve(pemFile, clients);
    // Port 0 lets the system choose a free port, which Port() then reports.
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QSslServer::pendingConnectionAvailable, &server,
                     [this] { peer = qobject_cast<QSslSocket*>(server.nextPendingConnection()); });
}

void TlsLoopbackServer::Serve(const QString& pemFile, QSslSocket::PeerVerifyMode clients) {
    QString error;
    const std::optional<ClientCertificate> own = LoadClientCertificate(pemFile, &error);
    // A file that cannot be loaded fails the test without ending it, and the server is then
    // configured with no certificate.
    EXPECT_TRUE(own) << error.toStdString();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    if (own) {
        configuration.setLocalCertificate(own->certificate);
        configuration.setPrivateKey(own->key);
    }
    configuration.setPeerVerifyMode(clients);
    server.setSslConfiguration(configuration);
}
