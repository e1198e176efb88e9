// The SASL login against a real server with services: Debian's InspIRCd with Atheme linked to
// it, an account registered through NickServ when the suite starts.
#include <gtest/gtest.h>

#include <memory>

#include "support/Peers.h"
#include "support/RealClient.h"

namespace {

constexpr int kWaitMs = 15000;
const QString kAccount = QStringLiteral("labuser");
const QString kPassword = QStringLiteral("s3cret-Lab-pass");

class SaslLogin : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        peers_ = std::make_unique<ServicesServer>();
        if (peers_->Start(&failure_)) {
            peers_->RegisterAccount(&failure_, kAccount, kPassword);
        }
    }
    static void TearDownTestSuite() { peers_.reset(); }

    void SetUp() override { ASSERT_TRUE(failure_.isEmpty()) << failure_.toStdString(); }

    // A client with this login, connected until it is registered or its link is closed.
    static std::unique_ptr<RealClient> Connect(const QString& nick, const QString& password,
                                               bool required) {
        auto lab = std::make_unique<RealClient>(nick, peers_->Port());
        Settings& settings = lab->client->general.Settings;
        settings.saslaccount = kAccount;
        settings.saslpassword = password;
        settings.saslrequired = required;
        // A required login that fails must not be tried again, even with reconnecting on.
        settings.reconnect = required;
        RealClient& client = *lab;
        client.client->link.ConnectButtonClick();
        const QString welcome = QStringLiteral(" 001 ") + nick + QLatin1Char(' ');
        EXPECT_TRUE(WaitUntil(
            [&] {
                return client.ServerWindowHas(welcome) ||
                       client.client->view.ConnectButtonCaption.Text() == QLatin1String("Connect");
            },
            kWaitMs))
            << peers_->Log().toStdString();
        return lab;
    }

    // The account the server's WHOIS reply names for the nick; empty when it names none.
    static QString WhoisAccount(RealClient& lab, const QString& nick) {
        lab.client->commands.SendServerCommand(QStringLiteral("WHOIS ") + nick);
        const QString end = QStringLiteral(" 318 ") + nick + QLatin1Char(' ');
        EXPECT_TRUE(WaitUntil([&] { return lab.ServerWindowHas(end); }, kWaitMs));
        // ":server 330 me nick account :is logged in as", as the Server Window shows it.
        const QString logged = QStringLiteral(" 330 ") + nick + QLatin1Char(' ') + nick;
        for (const QString& line : lab.client->log.ServerWindowLines()) {
            if (line.contains(logged)) {
                return line.section(QLatin1Char(' '), 4, 4);
            }
        }
        return {};
    }

    static inline std::unique_ptr<ServicesServer> peers_;
    static inline QString failure_;
};

}  // namespace

TEST_F(SaslLogin, PlainLogsInAndTheServerNamesTheAccount) {
    const auto lab = Connect(QStringLiteral("Gleaner1"), kPassword, false);
    EXPECT_EQ(lab->wire.SentLinesWith(QStringLiteral("AUTHENTICATE PLAIN")).size(), 1);
    EXPECT_EQ(lab->wire.ReceivedLinesWith(QStringLiteral(" 900 Gleaner1 ")).size(), 1);
    EXPECT_EQ(lab->wire.ReceivedLinesWith(QStringLiteral(" 903 Gleaner1 ")).size(), 1);
    EXPECT_TRUE(lab->LogHas(QStringLiteral("Logged in as labuser"))) << lab->LogText();
    EXPECT_TRUE(lab->LogHas(QStringLiteral("SASL login successful")));
    EXPECT_EQ(WhoisAccount(*lab, QStringLiteral("Gleaner1")), kAccount);
    // The password went over the wire only inside the payload, and is shown nowhere.
    EXPECT_FALSE(lab->LogText().contains(kPassword));
    for (const QString& line : lab->client->log.ServerWindowLines()) {
        EXPECT_FALSE(line.contains(QString::fromLatin1(
            QByteArray(kAccount.toUtf8() + '\0' + kAccount.toUtf8()).toBase64().left(12))))
            << line;
    }
}

TEST_F(SaslLogin, AWrongPasswordFailsAndTheClientGoesOnOrLeavesAsTheProfileSays) {
    struct Case {
        QString nick;
        bool required;
    };
    for (const Case& c :
         {Case{QStringLiteral("Gleaner2"), false}, Case{QStringLiteral("Gleaner3"), true}}) {
        SCOPED_TRACE(c.required ? "required" : "not required");
        const auto lab = Connect(c.nick, QStringLiteral("wrong-password"), c.required);
        EXPECT_EQ(lab->wire.ReceivedLinesWith(QStringLiteral(" 904 ") + c.nick).size(), 1);
        EXPECT_TRUE(lab->LogHas(QStringLiteral("SASL login failed: SASL authentication failed")))
            << lab->LogText();
        if (c.required) {
            EXPECT_TRUE(
                lab->LogHas(QStringLiteral("The profile requires a SASL login: disconnecting")));
            EXPECT_EQ(lab->client->ServerConnection().State(), TcpSocket::sckClosed);
            EXPECT_TRUE(lab->wire.ReceivedLinesWith(QStringLiteral(" 001 ")).isEmpty());
            // Whatever the closed socket still reports comes within a moment.
            WaitUntil([] { return false; }, 300);
            EXPECT_FALSE(lab->client->link.ReconnectPending());
        } else {
            EXPECT_EQ(lab->wire.SentLinesWith(QStringLiteral("CAP END")).size(), 1);
            EXPECT_EQ(WhoisAccount(*lab, c.nick), QString());
        }
    }
}
