/*
 * Drives the client's capability negotiation and SASL login against a scripted server and compares
 * what it sends, what it logs and whether the connection survives. Most tests are tables: each row
 * names a login and the server's lines, a Negotiation connects a fresh client with that login, and
 * Answer feeds the lines and returns the replies. Check does this for the rows that share the Case
 * layout, while the time-out, hostile-server and clear-text tests need other columns and run their
 * own loops. The SaslLines tests at the end cover splitting the payload and masking it on display.
 */
#include <gtest/gtest.h>

#include "session/SaslLines.h"

#include "support/TestClient.h"

namespace {

// The login a profile may name.
struct Login {
    QString account;
    QString password;
    QString certFile;
    // When set, a login that cannot be made ends the connection; otherwise the client goes on
    // registering without it.
    bool required = false;
    bool tls = false;
    // The profile says TLS, yet the connection came up plain.
    bool plainConnection = false;
};

// A client connected to a scripted server with this login: the first lines are taken.
class Negotiation {
public:
    // The order matters: the preferences are filled in before ApplyPreferences hands them to the
    // profile, the profile is in place before the connect, and the socket opens last, which makes
    // the client send its first lines.
    explicit Negotiation(const Login& login) {
        client.ApplyTestSettings();
        client->prefs.SaslAccountText = login.account;
        client->prefs.SaslPasswordText = login.password;
        client->prefs.TlsCertFileText = login.certFile;
        client->prefs.chkTls = login.tls ? 1 : 0;
        if (login.tls && !login.plainConnection) {
            // A non-empty text here is how the scripted socket passes for an encrypted one. It
            // stays unset for plainConnection, so profile and connection disagree.
            client.socket->encryption = QStringLiteral("TLS 1.3, TLS_AES_256_GCM_SHA384");
        }
        client->prefs.chkSaslRequired = login.required ? 1 : 0;
        // On, so that a connection that ends here would be tried again if it were let.
        client->prefs.chkReconnect = 1;
        client->profiles.ApplyPreferences();
        client->link.ConnectButtonClick();
        client.socket->Open();
        // Taking the first lines here keeps them out of what Answer returns later.
        first = client.TakeSent();
        // Messages written while connecting, such as the clear-text note, fall before this mark
        // and so are not part of Logged.
        loggedBefore = client.LogMessages().size();
    }
    // Feeds the server's lines and gives what was sent in answer.
    QStringList Answer(const QStringList& lines) {
        // All lines are fed before anything is taken, so a table checks the order of the replies
        // but not which server line caused which reply.
        for (const QString& line : lines) {
            client.Feed(line);
        }
        return client.TakeSent();
    }
    // Asks both the socket and the button the user sees, so a connection that closed without the
    // window following would show up as a failure in rows that expect it to be up.
    bool Connected() const {
        return client.socket->State() == TcpSocket::sckConnected &&
               client.client->view.ConnectButtonCaption.Text() == QLatin1String("Disconnect");
    }
    // The log lines written since the connect.
    QStringList Logged() const { return client.LogMessages().mid(loggedBefore); }

    TestClient client;
    QStringList first;
    qsizetype loggedBefore = 0;
};

const Login kNoLogin;
// Neither TLS nor a certificate, so this login also brings the clear-text note.
const Login kAccount{QStringLiteral("labuser"), QStringLiteral("s3cret"), {}, false};
const Login kRequired{QStringLiteral("labuser"), QStringLiteral("s3cret"), {}, true};
// A client certificate goes over TLS only.
const Login kCertificate{{}, {}, QStringLiteral("/home/user/client.pem"), false, true};
const Login kTlsAccount{QStringLiteral("labuser"), QStringLiteral("s3cret"), {}, false, true};
const QString kClearText =
    QStringLiteral("The SASL password travels in clear text: the profile does not use TLS");

// The name twice and then the password, with a NUL byte between them: 7 + 1 + 7 + 1 + 6 = 22
// bytes. The length has to be given, because a plain C string would end at the first NUL.
const QString kLoginPayload =
    QString::fromLatin1(QByteArray("labuser\0labuser\0s3cret", 22).toBase64());

// One scripted negotiation. Sent and logged are compared whole and in order, so an extra line
// fails the row as surely as a missing one.
struct Case {
    const char* name;
    Login login;
    QStringList server;  // the server's lines after the registration lines
    QStringList sent;    // what the client sends in answer
    QStringList logged;  // what the log gains
    bool connected;      // the connection is still up
};

// Runs one row on a client of its own, so no state passes from row to row.
void Check(const Case& c) {
    SCOPED_TRACE(c.name);
    Negotiation n(c.login);
    // CAP LS goes out ahead of nick and user, so a server that knows CAP holds the registration
    // until CAP END. The first lines are the same for every login.
    ASSERT_EQ(n.first,
              (QStringList{"CAP LS 302", "nick Tester", "user Tester testhost irc.test :default"}));
    EXPECT_EQ(n.Answer(c.server), c.sent);
    EXPECT_EQ(n.Logged(), c.logged);
    EXPECT_EQ(n.Connected(), c.connected);
    // Reconnecting is switched on in the preferences, so this would be true if a disconnect for a
    // missing login were treated like a lost connection.
    EXPECT_FALSE(n.client->link.ReconnectPending()) << "a refused login is not tried again";
    // Holds for every outcome, including a server that refuses CAP or welcomes the client at once;
    // a timer left running would later fire into a finished negotiation.
    EXPECT_FALSE(n.client->cap.AnswerTimer().isActive()) << "nothing is awaited any more";
}

const QString kWelcome = QStringLiteral(":irc.test 001 Tester :Welcome");
const QString kWelcomed = QStringLiteral("Successfully connected to server using nick Tester");
const QString kNoSasl = QStringLiteral("The server offers no SASL login");
const QString kDisconnecting = QStringLiteral("The profile requires a SASL login: disconnecting");

}  // namespace

// What the client sends for the server's answers to CAP LS, and what a login that cannot be
// made does to the connection.
TEST(CapNegotiation, TheServersCapabilitiesDecideTheRequests) {
    // Each used capability is requested on a line of its own, and CAP END waits until all of them
    // are answered, whether by ACK or NAK. An LS line with a * before the colon announces another
    // one, so nothing is requested until the last has come. An offered sasl is left alone when the
    // profile has no login. Where a required login fails, the client disconnects and CAP END is
    // missing from the sent lines.
    const Case cases[] = {
        {"a server without CAP says so",
         kNoLogin,
         {":irc.test 421 Tester CAP :Unknown command", kWelcome},
         {"join #lab"},  // the channel's join waits for nothing
         {kWelcomed},
         true},
        {"a server without CAP ignores it and registers",
         kNoLogin,
         {kWelcome},
         {"join #lab"},  // the channel's join waits for nothing
         {kWelcomed},
         true},
        {"an old server refuses it before registration",
         kNoLogin,
         {":irc.test 451 * CAP :You have not registered"},
         {},
         {},
         true},
        {"a server without CAP and an account",
         kAccount,
         {":irc.test 421 * CAP :Unknown command"},
         {},
         {kNoSasl},
         true},
        {"a server without CAP and a required login",
         kRequired,
         {":irc.test 421 * CAP :Unknown command"},
         {},
         {kNoSasl, kDisconnecting},
         false},
        {"a list in two lines, both capabilities granted",
         kNoLogin,
         {":irc.test CAP * LS * :away-notify multi-prefix sasl=PLAIN",
          ":irc.test CAP * LS :server-time extended-join", ":irc.test CAP Tester ACK :multi-prefix",
          ":irc.test CAP Tester ACK :server-time"},
         {"CAP REQ :multi-prefix", "CAP REQ :server-time", "CAP END"},
         {},
         true},
        {"one refused, the other granted",
         kNoLogin,
         {":irc.test CAP * LS :multi-prefix server-time", ":irc.test CAP Tester NAK :multi-prefix",
          ":irc.test CAP Tester ACK :server-time"},
         {"CAP REQ :multi-prefix", "CAP REQ :server-time", "CAP END"},
         {},
         true},
        {"nothing offered that is used",
         kNoLogin,
         {":irc.test CAP * LS :away-notify sasl"},
         {"CAP END"},
         {},
         true},
        {"an account and no sasl offered",
         kAccount,
         {":irc.test CAP * LS :multi-prefix", ":irc.test CAP Tester ACK :multi-prefix"},
         {"CAP REQ :multi-prefix", "CAP END"},
         {kNoSasl},
         true},
        {"an account and sasl refused, login required",
         kRequired,
         {":irc.test CAP * LS :sasl", ":irc.test CAP Tester NAK :sasl"},
         {"CAP REQ :sasl"},
         {kNoSasl, kDisconnecting},
         false},
        {"an account and no sasl offered by a server that registers at once",
         kAccount,
         {kWelcome},
         {"join #lab"},  // the channel's join waits for nothing
         {kWelcomed, kNoSasl},
         true},
    };
    for (const Case& c : cases) {
        Check(c);
    }
}

// The login itself: PLAIN with the account, EXTERNAL with a certificate, and the server's
// numerics for success and failure.
TEST(CapNegotiation, TheSaslLoginEndsAsTheServerSays) {
    // The server's side up to its go-ahead for the payload; the rows add only the ending. It lists
    // sasl ahead of multi-prefix, yet the client requests multi-prefix first, so the order of the
    // requests does not follow the server's list.
    const QStringList granted{":irc.test CAP * LS :sasl=PLAIN,EXTERNAL multi-prefix",
                              ":irc.test CAP Tester ACK :multi-prefix",
                              ":irc.test CAP Tester ACK :sasl", "AUTHENTICATE +"};
    // The client's replies to those lines for an account login. What follows them shows the
    // outcome: CAP END if registration goes on, nothing if the client disconnects.
    const QStringList plain{"CAP REQ :multi-prefix", "CAP REQ :sasl", "AUTHENTICATE PLAIN",
                            "AUTHENTICATE " + kLoginPayload};
    const QString failed = QStringLiteral("SASL login failed: ");
    // Numerics 904 to 906 are failures that put the server's own text in the log; 907 is logged as
    // being logged in already and is no failure. 908 merely names the mechanisms and leaves the
    // ending to the 904 after it. EXTERNAL answers the go-ahead with a lone +, as the certificate
    // is the proof. If the server's list lacks the needed mechanism, the client stops before any
    // AUTHENTICATE line, and a repeated go-ahead does not bring the payload out twice.
    const Case cases[] = {
        {"903",
         kAccount,
         granted + QStringList{":irc.test 900 Tester Tester!u@h labuser :You are now logged in as "
                               "labuser",
                               ":irc.test 903 Tester :SASL authentication successful"},
         plain + QStringList{"CAP END"},
         {"Logged in as labuser", "SASL login successful"},
         true},
        {"904",
         kAccount,
         granted + QStringList{":irc.test 904 Tester :SASL authentication failed"},
         plain + QStringList{"CAP END"},
         {failed + "SASL authentication failed"},
         true},
        {"904 with the login required",
         kRequired,
         granted + QStringList{":irc.test 904 Tester :SASL authentication failed"},
         plain,
         {failed + "SASL authentication failed", kDisconnecting},
         false},
        {"905",
         kAccount,
         granted + QStringList{":irc.test 905 Tester :SASL message too long"},
         plain + QStringList{"CAP END"},
         {failed + "SASL message too long"},
         true},
        {"906",
         kAccount,
         granted + QStringList{":irc.test 906 Tester :SASL authentication aborted"},
         plain + QStringList{"CAP END"},
         {failed + "SASL authentication aborted"},
         true},
        {"907",
         kAccount,
         granted + QStringList{":irc.test 907 Tester :You have already authenticated"},
         plain + QStringList{"CAP END"},
         {"Already logged in"},
         true},
        {"908 names the mechanisms before the failure",
         kAccount,
         granted + QStringList{":irc.test 908 Tester PLAIN,EXTERNAL :are available SASL mechanisms",
                               ":irc.test 904 Tester :SASL authentication failed"},
         plain + QStringList{"CAP END"},
         {"The server's SASL mechanisms: PLAIN,EXTERNAL", failed + "SASL authentication failed"},
         true},
        {"EXTERNAL with a certificate",
         kCertificate,
         granted + QStringList{":irc.test 903 Tester :SASL authentication successful"},
         {"CAP REQ :multi-prefix", "CAP REQ :sasl", "AUTHENTICATE EXTERNAL", "AUTHENTICATE +",
          "CAP END"},
         {"SASL login successful"},
         true},
        {"a mechanism the server does not offer",
         kAccount,
         {":irc.test CAP * LS :sasl=EXTERNAL", ":irc.test CAP Tester ACK :sasl"},
         {"CAP REQ :sasl", "CAP END"},
         {failed + "the server offers EXTERNAL, not PLAIN"},
         true},
        {"a second AUTHENTICATE + sends nothing more",
         kAccount,
         granted +
             QStringList{"AUTHENTICATE :+", ":irc.test 903 Tester :SASL authentication successful"},
         plain + QStringList{"CAP END"},
         {"SASL login successful"},
         true},
    };
    for (const Case& c : cases) {
        Check(c);
    }
}

// A profile that says TLS sends neither its account and password nor a certificate login over a
// connection that came up plain, whatever the server offers; over TLS it logs in.
TEST(CapNegotiation, ALoginMeantForTlsNeverGoesOverAPlainConnection) {
    // The server plays along to the end, go-ahead included, so it is the client alone that holds
    // the login back.
    const QStringList granted{":irc.test CAP * LS :sasl=PLAIN,EXTERNAL multi-prefix",
                              ":irc.test CAP Tester ACK :multi-prefix",
                              ":irc.test CAP Tester ACK :sasl", "AUTHENTICATE +"};
    // The sasl capability is still requested over a plain connection; the refusal comes after the
    // ACK, where AUTHENTICATE would have followed.
    const QStringList requested{"CAP REQ :multi-prefix", "CAP REQ :sasl"};
    const QString refused = QStringLiteral(
        "SASL login failed: the profile says TLS and the connection is not encrypted");
    Login overPlain = kTlsAccount;
    overPlain.plainConnection = true;
    // Copied after plainConnection is set, so it differs from overPlain in required alone.
    Login requiredOverPlain = overPlain;
    requiredOverPlain.required = true;
    Login certificateOverPlain = kCertificate;
    certificateOverPlain.plainConnection = true;
    // The first row is the control: the same lines from the server lead to a full login once the
    // connection is encrypted. In the second row the 903 from the server must not be logged as a
    // success, since no login was begun.
    const Case cases[] = {
        {"an account over TLS",
         kTlsAccount,
         granted + QStringList{":irc.test 903 Tester :SASL authentication successful"},
         requested + QStringList{"AUTHENTICATE PLAIN", "AUTHENTICATE " + kLoginPayload, "CAP END"},
         {"SASL login successful"},
         true},
        {"an account over a plain connection",
         overPlain,
         granted + QStringList{":irc.test 903 Tester :SASL authentication successful"},
         requested + QStringList{"CAP END"},
         {refused},
         true},
        {"a required login over a plain connection",
         requiredOverPlain,
         granted,
         requested,
         {refused, kDisconnecting},
         false},
        {"a certificate over a plain connection",
         certificateOverPlain,
         granted,
         requested + QStringList{"CAP END"},
         {refused},
         true},
    };
    for (const Case& c : cases) {
        Check(c);
    }
}

// Without TLS the login goes as before, and each connection says once, before anything is
// sent, that the password travels in clear; a profile with TLS or without a login says nothing.
TEST(CapNegotiation, APasswordInClearTextIsNotedOnceAConnection) {
    // The same lines are fed for every login, also the one without an account, which never asks
    // for sasl and so must not answer the go-ahead with a payload.
    const QStringList granted{":irc.test CAP * LS :sasl=PLAIN", ":irc.test CAP Tester ACK :sasl",
                              "AUTHENTICATE +",
                              ":irc.test 903 Tester :SASL authentication successful"};
    const struct {
        Login login;
        qsizetype notes;
    } cases[] = {{kAccount, 1}, {kRequired, 1}, {kTlsAccount, 0}, {kNoLogin, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.login.account.toStdString() + (c.login.tls ? " tls" : " plain"));
        Negotiation n(c.login);
        const QStringList sent = n.Answer(granted);
        // An equality rather than a plain expectation: the payload is sent exactly when the login
        // has an account, so the note is shown not to stand in the way of the login.
        EXPECT_EQ(sent.contains("AUTHENTICATE " + kLoginPayload), !c.login.account.isEmpty());
        // Counts over the whole log, as the note is written during the connect and lies before the
        // mark that Logged starts from.
        EXPECT_EQ(n.client.LogMessages().count(kClearText), c.notes);
        EXPECT_EQ(n.Logged().count(kClearText), 0) << "noted before the first line went";
    }
}

// A server that holds registration and never answers cannot hang it.
TEST(CapNegotiation, ASilentServerIsGivenUpOnAtEachStep) {
    struct Silence {
        const char* name;
        Login login;
        QStringList server;
        QStringList sent;  // after the time-out
        QStringList logged;
        bool connected;
    };
    const QString noAnswer =
        QStringLiteral("No answer to the capability negotiation: going on without it");
    // Each row stops the server at a different step. Before the login starts, the client gives up
    // on the whole negotiation and ends it with CAP END, or disconnects if the login is required.
    // Once the payload is out, it aborts the exchange with AUTHENTICATE * first, and the log
    // speaks of a failed login instead.
    const Silence cases[] = {
        {"no answer to CAP LS", kNoLogin, {}, {"CAP END"}, {noAnswer}, true},
        {"no answer to CAP LS, login required",
         kRequired,
         {},
         {},
         {noAnswer, kDisconnecting},
         false},
        {"no answer to the request",
         kNoLogin,
         {":irc.test CAP * LS :multi-prefix"},
         {"CAP END"},
         {noAnswer},
         true},
        {"no answer to the payload",
         kAccount,
         {":irc.test CAP * LS :sasl", ":irc.test CAP Tester ACK :sasl", "AUTHENTICATE +"},
         {"AUTHENTICATE *", "CAP END"},
         {"SASL login failed: no answer from the server"},
         true},
    };
    for (const Silence& c : cases) {
        SCOPED_TRACE(c.name);
        Negotiation n(c.login);
        // The result is dropped on purpose: calling Answer also takes the lines sent so far, so
        // the later TakeSent sees only what the time-out caused.
        n.Answer(c.server);
        // Without a running timer the tick below would prove nothing, as no real connection would
        // ever reach it.
        ASSERT_TRUE(n.client->cap.AnswerTimer().isActive());
        EXPECT_EQ(n.client->cap.AnswerTimer().interval(), CapNegotiation::kAnswerTimeoutMs);
        // Calls the tick by hand, so that the test does not have to wait for the real interval to
        // pass.
        n.client->cap.AnswerTimerTick();
        EXPECT_EQ(n.client.TakeSent(), c.sent);
        EXPECT_EQ(n.Logged(), c.logged);
        EXPECT_EQ(n.Connected(), c.connected);
    }
}

// A hostile server lists capabilities without end, with huge names and values: the client keeps
// only the ones it uses, each value bounded, stops reading the list after a bounded number of
// lines, and sends its credentials nowhere but in the login it would make anyway.
TEST(CapNegotiation, AServerListingWithoutEndGrowsNothing) {
    // One line of 200 unused capabilities, each with a value of 100 characters. The line number is
    // part of the name, so no name comes twice and a client that kept them all would hold 200,000
    // after 1000 lines.
    const auto manyNames = [](int line) {
        QStringList names;
        for (int i = 0; i < 200; ++i) {
            names << QStringLiteral("vendor.example/cap%1-%2=%3")
                         .arg(line)
                         .arg(i)
                         .arg(QString(100, QLatin1Char('v')));
        }
        return names.join(QLatin1Char(' '));
    };
    // PLAIN stands after 300 + 1 + 200 = 501 characters of other mechanisms. A client that read
    // the whole value would find it and start the login; one that keeps to the bound does not see
    // it.
    const QString longMechanisms = QStringLiteral("sasl=") + QString(300, QLatin1Char('A')) +
                                   QStringLiteral(",") + QStringLiteral("X,").repeated(100) +
                                   QStringLiteral("PLAIN");
    struct Hostile {
        const char* name;
        Login login;
        QStringList server;
        QStringList sent;
        // Compared as a whole map, so a kept name that the client has no use for fails the row
        // too.
        QMap<QString, qsizetype> offered;  // each kept capability and the length of its value
    };
    QStringList endless;
    for (int line = 0; line < 1000; ++line) {
        // Every line carries the * that promises another, so the last one never comes and the
        // client has to stop by itself. The one capability it uses is in the first line, to show
        // that what was read before the stop still counts.
        endless << QStringLiteral(":irc.test CAP * LS * :") + manyNames(line) +
                       (line == 0 ? QStringLiteral(" multi-prefix") : QString());
    }
    // No row may end the connection or leave the negotiation open. In the last row the bound falls
    // inside PLAINTEXT: cut to its first five letters it would read as PLAIN, and the account
    // would start a login with a mechanism the server had not named there. The partial name is
    // dropped with its comma, which leaves the 250 characters before it.
    const Hostile cases[] = {
        {"a list that never ends",
         kNoLogin,
         endless + QStringList{":irc.test CAP Tester ACK :multi-prefix"},
         {"CAP REQ :multi-prefix", "CAP END"},
         {{"multi-prefix", 0}}},
        {"a name as long as a line",
         kNoLogin,
         {":irc.test CAP * LS :" + QString(30000, QLatin1Char('n')) + "=x server-time",
          ":irc.test CAP Tester ACK :server-time"},
         {"CAP REQ :server-time", "CAP END"},
         {{"server-time", 0}}},
        {"a used capability with a huge value",
         kNoLogin,
         {":irc.test CAP * LS :server-time=" + QString(30000, QLatin1Char('v')),
          ":irc.test CAP Tester ACK :server-time"},
         {"CAP REQ :server-time", "CAP END"},
         {{"server-time", CapNegotiation::kLongestValue}}},
        {"mechanisms past the bound are not read",
         kAccount,
         {":irc.test CAP * LS :" + longMechanisms, ":irc.test CAP Tester ACK :sasl"},
         {"CAP REQ :sasl", "CAP END"},
         {{"sasl", CapNegotiation::kLongestValue}}},
        {"a mechanism cut at the bound is dropped whole",
         kAccount,
         {":irc.test CAP * LS :sasl=" + QString(250, QLatin1Char('A')) + ",PLAINTEXT,PLAIN",
          ":irc.test CAP Tester ACK :sasl"},
         {"CAP REQ :sasl", "CAP END"},
         {{"sasl", 250}}},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.name);
        Negotiation n(c.login);
        EXPECT_EQ(n.Answer(c.server), c.sent);
        QMap<QString, qsizetype> offered;
        for (auto it = n.client->cap.Offered().cbegin(); it != n.client->cap.Offered().cend();
             ++it) {
            // Keeps only the length of each value, as the bound is what matters and the values
            // themselves are filler.
            offered.insert(it.key(), it.value().size());
        }
        EXPECT_EQ(offered, c.offered);
        EXPECT_TRUE(n.Connected());
        EXPECT_FALSE(n.client->cap.Negotiating());
    }
}

// The payload in lines of 400 characters; one that fills its last line exactly, or is empty, is
// followed by a lone "+".
TEST(SaslLines, PlainPayloadIsSplitIntoLinesOf400) {
    struct Split {
        const char* name;
        QString account;
        int passwordLength;
        QList<int> lengths;  // of each line's payload; 1 for "+"
    };
    // Base64 turns each 3 bytes, or what is left of them, into 4 characters. The short row has 7 +
    // 1 + 7 + 1 + 6 = 22 bytes and so 32 characters; name a with 296 letters makes 300 bytes and
    // exactly 400; labuser with 500 makes 516 bytes and 688, split into 400 and 288. A password
    // length of -1 stands for no payload at all, unlike an empty password.
    const Split cases[] = {
        {"short", "labuser", 6, {32}},
        {"exactly 400", "a", 296, {400, 1}},
        {"longer than 400", "labuser", 500, {400, 288}},
        {"exactly 800", "a", 596, {400, 400, 1}},
        {"empty, as EXTERNAL's", {}, -1, {1}},
    };
    for (const Split& c : cases) {
        SCOPED_TRACE(c.name);
        // The -1 row is raised to 0 here only to build a valid string; its password is not used.
        const QString password(std::max(c.passwordLength, 0), QLatin1Char('p'));
        const QByteArray payload =
            c.passwordLength < 0 ? QByteArray() : SaslPlainPayload(c.account, password);
        const QStringList lines = AuthenticateLines(payload);
        QList<int> lengths;
        QByteArray joined;
        for (const QString& line : lines) {
            // Checked before the cut, since mid(13) removes the command and its space by their
            // length.
            ASSERT_TRUE(line.startsWith("AUTHENTICATE "));
            const QString part = line.mid(13);
            lengths << static_cast<int>(part.size());
            // A lone + marks the end and carries no data. It cannot be mistaken for payload, as
            // base64 comes in groups of four characters and 400 is a multiple of four.
            if (part != QLatin1String("+")) {
                joined += part.toLatin1();
            }
        }
        EXPECT_EQ(lengths, c.lengths);
        if (c.passwordLength >= 0) {
            const QByteArray name = c.account.toUtf8();
            // Decoding the joined lines proves that the split lost and repeated nothing, which the
            // lengths alone would not show.
            EXPECT_EQ(QByteArray::fromBase64(joined),
                      name + '\0' + name + '\0' + password.toUtf8());
        }
    }
}

// A long password goes out split, and neither the payload nor the password is shown anywhere.
TEST(SaslLines, ThePayloadIsSentSplitAndNeverShown) {
    // Long enough for two lines: 16 + 507 = 523 bytes give 700 characters, sent as 400 and 300.
    // The ending is a word that can be searched for in what is shown.
    const QString password = QStringLiteral("x").repeated(500) + QStringLiteral("-secret");
    Negotiation n({QStringLiteral("labuser"), password, {}, false});
    const QStringList sent = n.Answer(
        {":irc.test CAP * LS :sasl=PLAIN", ":irc.test CAP Tester ACK :sasl", "AUTHENTICATE +"});
    // The sasl request, the choice of PLAIN and two payload lines. CAP END is not among them, as
    // the server has not yet said how the login ended.
    ASSERT_EQ(sent.size(), 4);
    EXPECT_EQ(sent[2].size(), 13 + 400);
    const QByteArray payload = SaslPlainPayload(QStringLiteral("labuser"), password);
    EXPECT_EQ((sent[2].mid(13) + sent[3].mid(13)).toLatin1(), payload);
    // Gathers the text of the server window, the commands box and the log, so that one search
    // covers all three.
    const auto& window = n.client->log.ServerWindowLines();
    QString shown = n.client->view.ImmediateCommandsTextbox.Text();
    for (const QString& line : window) {
        shown += line + QLatin1Char('\n');
    }
    shown += n.client.LogMessages().join(QLatin1Char('\n'));
    // These two come first in meaning: they prove that the sent lines do reach the gathered text,
    // without which the searches below would pass on an empty one.
    EXPECT_TRUE(shown.contains("* AUTHENTICATE PLAIN"));
    EXPECT_TRUE(shown.contains("* AUTHENTICATE ****"));
    EXPECT_FALSE(shown.contains("secret"));
    // Both ends are searched for because the payload goes out in two lines, and masking just one
    // of them would leave the other readable.
    EXPECT_FALSE(shown.contains(QString::fromLatin1(payload.left(40))));
    EXPECT_FALSE(shown.contains(QString::fromLatin1(payload.right(40))));
}

TEST(SaslLines, OnlyPayloadLinesAreMasked) {
    // A line is masked when it begins with the command, in either case, and its argument is
    // neither a mechanism name nor one of the signs + and *, which give nothing away. The command
    // keeps its own spelling, and a chat message that merely quotes such a line is shown
    // unchanged.
    const std::pair<QString, QString> cases[] = {
        {"AUTHENTICATE PLAIN", "AUTHENTICATE PLAIN"},
        {"AUTHENTICATE EXTERNAL", "AUTHENTICATE EXTERNAL"},
        {"AUTHENTICATE +", "AUTHENTICATE +"},
        {"AUTHENTICATE *", "AUTHENTICATE *"},
        {"AUTHENTICATE bGFidXNlcgBsYWJ1c2VyAHMzY3JldA==", "AUTHENTICATE ****"},
        {"authenticate QUJD", "authenticate ****"},
        {"PRIVMSG #lab :AUTHENTICATE QUJD", "PRIVMSG #lab :AUTHENTICATE QUJD"},
        {"CAP END", "CAP END"},
    };
    for (const auto& [line, shown] : cases) {
        EXPECT_EQ(ShownCommand(line), shown) << line;
    }
}
