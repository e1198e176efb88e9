#include "session/CapNegotiation.h"

#include <algorithm>
#include <iterator>

#include "platform/TcpSocket.h"
#include "session/AppLog.h"
#include "session/CommandRoads.h"
#include "session/General.h"
#include "session/LineParts.h"
#include "session/SaslLines.h"

namespace {

const QString kSasl = QStringLiteral("sasl");
const QString kPlain = QStringLiteral("PLAIN");
const QString kExternal = QStringLiteral("EXTERNAL");

// The capabilities used when offered, in the order they are asked for; sasl only for a login.
const char* const kUsedCapabilities[] = {"multi-prefix", "server-time"};

bool Used(const QString& name) {
    return name == kSasl || std::any_of(std::begin(kUsedCapabilities), std::end(kUsedCapabilities),
                                        [&name](const char* used) { return name == used; });
}

// The value cut to its whole items (",") within the bound: a mechanism cut in half could read as
// another one ("PLAINTEXT" as "PLAIN").
QString BoundedValue(const QString& value) {
    if (value.size() <= CapNegotiation::kLongestValue) {
        return value;
    }
    const QString kept = value.left(CapNegotiation::kLongestValue + 1);
    const qsizetype comma = kept.lastIndexOf(QLatin1Char(','));
    return comma > 0 ? kept.left(comma) : kept.left(CapNegotiation::kLongestValue);
}

// A parameter without the colon that may start it.
QString Parameter(const QString& word) {
    return word.startsWith(QLatin1Char(':')) ? word.mid(1) : word;
}

}  // namespace

CapNegotiation::CapNegotiation(AppLog& log, CommandRoads& commands, const Settings& settings,
                               const TcpSocket& serverConnection)
    : log_(log), commands_(commands), settings_(settings), serverConnection_(serverConnection) {
    answerTimer_.setSingleShot(true);
    answerTimer_.setInterval(kAnswerTimeoutMs);
    connect(&answerTimer_, &QTimer::timeout, this, &CapNegotiation::AnswerTimerTick);
}

// The client certificate goes only over TLS: without it there is none to log in with.
bool CapNegotiation::CertificateLogin() const {
    return !settings_.withoutLogin && settings_.tls && !settings_.tlscertfile.isEmpty();
}

bool CapNegotiation::CredentialsMayGo() const {
    return !settings_.tls || !serverConnection_.EncryptionText().isEmpty();
}

bool CapNegotiation::LoginWanted() const {
    return !settings_.withoutLogin && (!settings_.saslaccount.isEmpty() || CertificateLogin());
}

QString CapNegotiation::Mechanism() const {
    // A client certificate is the login itself; the account and password are the fallback.
    return CertificateLogin() ? kExternal : kPlain;
}

void CapNegotiation::Start() {
    offered_.clear();
    listLines_ = 0;
    pending_.clear();
    acknowledged_.clear();
    payloadSent_ = false;
    step_ = Step::Listing;
    if (LoginWanted() && !settings_.tls) {
        log_.AddToLog(
            QStringLiteral("The SASL password travels in clear text: the profile does "
                           "not use TLS"));
    }
    commands_.SendServerCommand(QStringLiteral("CAP LS 302"));
    Wait();
}

void CapNegotiation::Stop() {
    step_ = Step::Idle;
    answerTimer_.stop();
}

void CapNegotiation::Wait() {
    answerTimer_.start();
}

void CapNegotiation::HandleCap(const QString& line) {
    const QString subcommand = GetWord(line, 4).toUpper();
    if (subcommand == QLatin1String("LS") && step_ == Step::Listing) {
        TakeOffers(line);
        // "CAP * LS * :..." says that more lines of the list follow; a list that goes on and on
        // is taken as it stands.
        if (GetWord(line, 5) == QLatin1String("*") && listLines_ < kMostListLines) {
            Wait();
        } else {
            RequestWanted();
        }
    } else if ((subcommand == QLatin1String("ACK") || subcommand == QLatin1String("NAK")) &&
               step_ == Step::Requesting) {
        TakeAnswers(line, subcommand == QLatin1String("ACK"));
    }
}

// Only the capabilities the client uses are kept, each value bounded: a server may list as many
// and as long ones as it likes without the client's memory growing with them.
void CapNegotiation::TakeOffers(const QString& line) {
    ++listLines_;
    for (const QString& offer : TrailingText(line).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype equals = offer.indexOf(QLatin1Char('='));
        const QString name = offer.left(equals);
        if (Used(name)) {
            offered_.insert(name, equals < 0 ? QString() : BoundedValue(offer.mid(equals + 1)));
        }
    }
}

void CapNegotiation::RequestWanted() {
    QStringList wanted;
    for (const char* name : kUsedCapabilities) {
        wanted << QLatin1String(name);
    }
    if (LoginWanted()) {
        wanted << kSasl;
    }
    wanted.removeIf([this](const QString& name) { return !offered_.contains(name); });
    if (wanted.isEmpty()) {
        AfterRequests();
        return;
    }
    // One request each: a server refuses a request as a whole, so one it does not grant must
    // not cost the others.
    step_ = Step::Requesting;
    pending_ = wanted;
    for (const QString& name : wanted) {
        commands_.SendServerCommand(QStringLiteral("CAP REQ :") + name);
    }
    Wait();
}

void CapNegotiation::TakeAnswers(const QString& line, bool granted) {
    for (const QString& name : TrailingText(line).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (pending_.removeOne(name) && granted) {
            acknowledged_ << name;
        }
    }
    if (pending_.isEmpty()) {
        AfterRequests();
    }
}

void CapNegotiation::AfterRequests() {
    if (!LoginWanted()) {
        End();
        return;
    }
    if (!acknowledged_.contains(kSasl)) {
        ReportNoLogin(true);
        return;
    }
    StartLogin();
}

void CapNegotiation::StartLogin() {
    // Whatever changed the connection on the way, a login meant for TLS never goes in clear.
    if (!CredentialsMayGo()) {
        LoginFailed(QStringLiteral("the profile says TLS and the connection is not encrypted"));
        return;
    }
    const QString mechanisms = offered_.value(kSasl);
    if (!mechanisms.isEmpty() && !mechanisms.split(QLatin1Char(',')).contains(Mechanism())) {
        LoginFailed(QStringLiteral("the server offers ") + mechanisms + QStringLiteral(", not ") +
                    Mechanism());
        return;
    }
    step_ = Step::Authenticating;
    commands_.SendServerCommand(QStringLiteral("AUTHENTICATE ") + Mechanism());
    Wait();
}

void CapNegotiation::HandleAuthenticate(const QString& line) {
    // "AUTHENTICATE +" (or ":+"): the server waits for the payload.
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (step_ != Step::Authenticating || payloadSent_ || words.isEmpty() ||
        Parameter(words.last()) != QLatin1String("+")) {
        return;
    }
    SendPayload();
}

void CapNegotiation::SendPayload() {
    payloadSent_ = true;
    const QByteArray payload =
        Mechanism() == kExternal ? QByteArray()
                                 : SaslPlainPayload(settings_.saslaccount, settings_.saslpassword);
    for (const QString& authenticate : AuthenticateLines(payload)) {
        commands_.SendServerCommand(authenticate);
    }
    Wait();
}

void CapNegotiation::HandleSaslReply(const QString& line) {
    const QString reply = GetWord(line, 2);
    if (reply == QLatin1String("900")) {
        log_.AddToLog(QStringLiteral("Logged in as ") + GetWord(line, 5));
        return;
    }
    if (reply == QLatin1String("908")) {
        log_.AddToLog(QStringLiteral("The server's SASL mechanisms: ") + GetWord(line, 4));
        return;
    }
    if (step_ != Step::Authenticating) {
        return;
    }
    if (reply == QLatin1String("903")) {
        log_.AddToLog(QStringLiteral("SASL login successful"));
        End();
    } else if (reply == QLatin1String("907")) {
        log_.AddToLog(QStringLiteral("Already logged in"));
        End();
    } else {
        // 902 (account locked), 904 (refused), 905 (too long), 906 (aborted).
        LoginFailed(TrailingText(line));
    }
}

void CapNegotiation::LoginFailed(const QString& reason) {
    log_.AddToLog(QStringLiteral("SASL login failed: ") + reason);
    GoOnWithoutLogin(true);
}

void CapNegotiation::ReportNoLogin(bool capKnown) {
    log_.AddToLog(QStringLiteral("The server offers no SASL login"));
    GoOnWithoutLogin(capKnown);
}

void CapNegotiation::GoOnWithoutLogin(bool capKnown) {
    if (!settings_.saslrequired) {
        End(capKnown);
        return;
    }
    step_ = Step::Done;
    answerTimer_.stop();
    log_.AddToLog(QStringLiteral("The profile requires a SASL login: disconnecting"));
    emit DisconnectWanted();
}

void CapNegotiation::End(bool capKnown) {
    step_ = Step::Done;
    answerTimer_.stop();
    if (capKnown) {
        commands_.SendServerCommand(QStringLiteral("CAP END"));
    }
}

void CapNegotiation::HandleCommandRefused(const QString& line) {
    if (!Negotiating() || GetWord(line, 4).toUpper() != QLatin1String("CAP")) {
        return;
    }
    if (LoginWanted()) {
        ReportNoLogin(false);
    } else {
        End(false);
    }
}

void CapNegotiation::NoteWelcome() {
    // A server that registers without waiting for CAP END took no part in the negotiation.
    if (!Negotiating()) {
        return;
    }
    if (LoginWanted() && step_ != Step::Authenticating) {
        ReportNoLogin(false);
    } else {
        End(false);
    }
}

void CapNegotiation::AnswerTimerTick() {
    answerTimer_.stop();
    if (step_ == Step::Authenticating) {
        commands_.SendServerCommand(QStringLiteral("AUTHENTICATE *"));
        LoginFailed(QStringLiteral("no answer from the server"));
        return;
    }
    if (!Negotiating()) {
        return;
    }
    log_.AddToLog(QStringLiteral("No answer to the capability negotiation: going on without it"));
    if (LoginWanted()) {
        GoOnWithoutLogin(true);
    } else {
        End();
    }
}
