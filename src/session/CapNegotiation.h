#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class AppLog;
class CommandRoads;
class TcpSocket;
struct Settings;

// The capability negotiation that comes before the NICK and USER lines are taken: which of the
// capabilities Gleaner uses the server offers, and the SASL login with the profile's account
// (PLAIN) or client certificate (EXTERNAL). A server that knows no CAP, or does not answer, is
// registered with as before; a failed login goes on without it unless the profile requires it.
// A profile that says TLS sends no login over a connection that is not encrypted; one without
// TLS logs in as before, and each connection notes once that the password travels in clear.
class CapNegotiation : public QObject {
    Q_OBJECT
public:
    CapNegotiation(AppLog& log, CommandRoads& commands, const Settings& settings,
                   const TcpSocket& serverConnection);

    // How long each step may wait for the server's answer before it goes on without.
    static constexpr int kAnswerTimeoutMs = 15000;
    // The most lines of a capability list read before the requests go out, and the longest value
    // of a capability kept, in characters: bounds against a server that lists without end.
    static constexpr int kMostListLines = 64;
    static constexpr qsizetype kLongestValue = 256;

    // The connection is up: the first line, before registration.
    void Start();
    // The connection ended: nothing more is awaited.
    void Stop();
    void HandleCap(const QString& line);
    void HandleAuthenticate(const QString& line);
    // 900 and 902 to 908.
    void HandleSaslReply(const QString& line);
    // 421 or 451 about CAP: the server knows no capabilities.
    void HandleCommandRefused(const QString& line);
    // 001: the server registered us; whatever was still awaited is over.
    void NoteWelcome();
    void AnswerTimerTick();

    bool Negotiating() const { return step_ != Step::Idle && step_ != Step::Done; }
    // The capabilities the server granted on this connection.
    const QStringList& Acknowledged() const { return acknowledged_; }
    // The capabilities offered that the client uses, with their values.
    const QMap<QString, QString>& Offered() const { return offered_; }
    const QTimer& AnswerTimer() const { return answerTimer_; }

signals:
    // The profile requires a login and none was made: the connection is to end.
    void DisconnectWanted();

private:
    enum class Step { Idle, Listing, Requesting, Authenticating, Done };

    bool LoginWanted() const;
    QString Mechanism() const;
    bool CertificateLogin() const;
    // False when the profile says TLS and the connection is plain after all.
    bool CredentialsMayGo() const;
    void TakeOffers(const QString& line);
    void RequestWanted();
    void TakeAnswers(const QString& line, bool granted);
    void AfterRequests();
    void StartLogin();
    void SendPayload();
    void LoginFailed(const QString& reason);
    void ReportNoLogin(bool capKnown);
    // No login could be made: the end of negotiation, or of the connection when one is required.
    void GoOnWithoutLogin(bool capKnown);
    void End(bool capKnown = true);
    void Wait();

    AppLog& log_;
    CommandRoads& commands_;
    const Settings& settings_;
    const TcpSocket& serverConnection_;
    QTimer answerTimer_;
    Step step_ = Step::Idle;
    // Each offered capability the client uses, with its value ("sasl" -> "PLAIN,EXTERNAL"; empty
    // when none).
    QMap<QString, QString> offered_;
    int listLines_ = 0;
    QStringList pending_;
    QStringList acknowledged_;
    bool payloadSent_ = false;
};
