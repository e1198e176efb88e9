/*
 * Checks, word for word, the notices a client sends back to CTCP queries. Query builds the
 * incoming line and Reply the line expected in return, while Ask feeds a query and returns what
 * was sent, first moving the clock so that the limit on replies does not interfere. The last test
 * runs without a connection and expects silence.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>
#include <set>

#include "support/TestClient.h"

namespace {

// A CTCP query from Asker to the client, as the server hands it on.
QString Query(const QString& text) {
    // The target stays Tester even after the fixture changes the nickname in use; the queries are
    // answered all the same.
    return QStringLiteral(":Asker!asker@example.test PRIVMSG Tester :") + C1 + text + C1;
}

QString Reply(const QString& body) {
    return QStringLiteral("NOTICE Asker :") + C1 + body + C1;
}

// "ddd MMM" as the system's locale abbreviates the names.
QString DayAndMonth(const QDate& date) {
    // The expected names come from the system's locale, so the TIME cases do not depend on the
    // language of the machine.
    const QLocale locale = QLocale::system();
    return locale.dayName(date.dayOfWeek(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.monthName(date.month(), QLocale::ShortFormat);
}

}  // namespace

class CtcpRepliesTest : public ::testing::Test {
protected:
    CtcpRepliesTest() {
        client.ApplyTestSettings();
        client.ConnectAndRegister();
        // A random nickname replaced the one asked for: the replies name the nick in use.
        client->general.CurrentNick = QStringLiteral("abcd-efgh");
    }
    // Asked a minute after the last on the monotonic clock, the wall clock left as the test set
    // it: the limits of a minute do not apply.
    QStringList Ask(const QString& text) {
        const QDateTime wall = client.clock.Now();
        client.clock.AdvanceMs(CtcpReplies::kLimitWindowMs);
        // Without this, a TIME query set for 13:05:09 would be answered a minute late, with
        // 13:06:09.
        client.clock.Set(wall);
        client.Feed(Query(text));
        return client.TakeSent();
    }
    TestClient client;
};

TEST_F(CtcpRepliesTest, EachQueryIsAnsweredWithItsExactNotice) {
    struct Case {
        const char* name;
        QString version;
        QDateTime now;
        QString query;
        QString body;
    };
    const QDateTime saturday(QDate(2002, 9, 14), QTime(13, 5, 9));
    const QDateTime evening(QDate(2026, 3, 5), QTime(21, 7, 3));
    const QDateTime midnight(QDate(1999, 12, 31), QTime(0, 0, 0));
    // PING echoes the fifth word of the line without its last character. In "PING 1031888709" that
    // character is the closing delimiter, so the number comes back whole. With "123" after it, the
    // delimiter ends the sixth word instead and the number loses its 9. With just a space after
    // PING, the fifth word is the delimiter alone and the echo is empty.
    const Case cases[] = {
        {"version default", "default", saturday, "VERSION", "VERSION default"},
        {"version text", "Gleaner v2.0.0", saturday, "VERSION", "VERSION Gleaner v2.0.0"},
        {"time", "", saturday, "TIME",
         "TIME " + DayAndMonth(saturday.date()) + " 14 13:05:09 2002"},
        {"time, 24-hour clock", "", evening, "TIME",
         "TIME " + DayAndMonth(evening.date()) + " 05 21:07:03 2026"},
        {"time at midnight", "", midnight, "TIME",
         "TIME " + DayAndMonth(midnight.date()) + " 31 00:00:00 1999"},
        {"ping", "", saturday, "PING 1031888709", "PING 1031888709"},
        {"ping echoes its first word less its last character", "", saturday, "PING 1031888709 123",
         "PING 103188870"},
        {"ping without argument", "", saturday, "PING ", "PING "},
    };
    for (const Case& c : cases) {
        client->general.Settings.version = c.version;
        client.clock.Set(c.now);
        EXPECT_EQ(Ask(c.query), QStringList{Reply(c.body)}) << c.name;
    }
}

TEST_F(CtcpRepliesTest, PingWithoutAnyArgumentEchoesNothing) {
    // The query ends at the command: there is no fifth word to echo.
    client.Feed(QStringLiteral(":Asker!asker@example.test PRIVMSG Tester :") + C1 + "PING");
    EXPECT_EQ(client.TakeSent(), QStringList{Reply("PING ")});
}

TEST_F(CtcpRepliesTest, UserinfoAndFingerReportTheNickInUseIdleOneToTwentySeconds) {
    for (const QString& query : {QStringLiteral("USERINFO"), QStringLiteral("FINGER")}) {
        const QRegularExpression shape(QStringLiteral("^NOTICE Asker :\\x01") + query +
                                       QStringLiteral(" abcd-efgh \\(abcd-efgh\\) Idle "
                                                      "(\\d+) seconds\\x01$"));
        // If the 20 values are equally likely, a given one is missing from 1000 draws with a
        // chance of 0.95 to the power 1000, far below one in a billion, so the check on the size
        // does not fail by bad luck.
        std::set<int> seen;
        for (int i = 0; i < 1000; ++i) {
            const QStringList sent = Ask(query);
            // This has to stop the test on failure, since sent[0] below must not be read from an
            // empty list.
            ASSERT_EQ(sent.size(), 1) << query.toStdString();
            const QRegularExpressionMatch match = shape.match(sent[0]);
            ASSERT_TRUE(match.hasMatch()) << sent[0].toStdString();
            const int seconds = match.captured(1).toInt();
            ASSERT_GE(seconds, 1);
            ASSERT_LE(seconds, 20);
            seen.insert(seconds);
        }
        // Drawn anew for each reply: the whole range turns up, ends included.
        EXPECT_EQ(seen.size(), 20u) << query.toStdString();
    }
}

TEST_F(CtcpRepliesTest, AQueryFromAServerNamesNobodyAndIsNotAnswered) {
    // The prefix has no nickname before a "!", so there is nobody to address a notice to.
    client.Feed(QStringLiteral(":irc.test PRIVMSG Tester :") + C1 + QStringLiteral("VERSION") + C1);
    EXPECT_TRUE(client.TakeSent().isEmpty());
}

TEST_F(CtcpRepliesTest, RepliesAreEchoedToTheServerWindow) {
    Ask(QStringLiteral("VERSION"));
    EXPECT_EQ(client->log.ServerWindowLines()[32], "* " + Reply("VERSION default"));
}

TEST(CtcpRepliesWhileNotConnected, AreDroppedWithoutAMessage) {
    // The client is built here because the fixture would connect it.
    TestClient client;
    client.ApplyTestSettings();
    const qsizetype logged = client->view.LogList.Count();
    for (const char* query : {"VERSION", "USERINFO", "FINGER", "TIME", "PING 12345"}) {
        client.Feed(Query(QString::fromLatin1(query)));
    }
    EXPECT_TRUE(client.TakeSent().isEmpty());
    EXPECT_EQ(client->view.LogList.Count(), logged);
    EXPECT_TRUE(client.notifier.shown.empty());
}
