#include <gtest/gtest.h>

#include "session/GetWord.h"
#include "session/LineParts.h"
#include "session/StripFormatting.h"
#include "support/TestClient.h"

namespace {
const QString C3(QChar(3));
}

TEST(StripFormatting, RemovesCodesAndColourNumbers) {
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {C3 + "12,34x", "x"},
        {C3 + "1,234", "4"},
        {C3 + "12,a", ",a"},
        {C3 + "1,2x", "x"},
        {C3 + "12x", "x"},
        {C3 + "1x", "x"},
        {C3 + "123", "3"},
        {C3 + "x", "x"},
        {C3 + ",1", ",1"},
        {QString(QChar(2)) + "**" + QChar(2) + " 5 packs", "** 5 packs"},
        {QString(QChar(15)) + QChar(22) + QChar(31), ""},
        {QString(QChar(1)) + "VERSION" + QChar(1), QString(QChar(1)) + "VERSION" + QChar(1)},
        {QStringLiteral("a\u2014b\u2022c"), "a-b-c"},
        {C3, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StripFormatting(c.in), c.out) << c.in.toStdString();
    }
}

TEST(GetWord, SplitsOnBlanksWithItsQuirks) {
    struct Case {
        QString text;
        int n;
        QString word;
    };
    const Case cases[] = {
        {"a b c", 1, "a"},
        {"a b c", 2, "b"},
        {"a b c", 3, "c"},
        {"a b c", 4, "%error%"},
        {"a b c", 5, "%error%"},
        {"a  b", 1, "a "},
        {"a  b", 2, "b"},
        {"a ", 2, ""},
        {"a ", 3, "%error%"},
        {" a b", 1, ""},
        {" a b", 2, "a"},
        {" a b", 3, "b"},
        {"a b", 0, ""},
        {"", 1, ""},
        {"", 2, "%error%"},
        {"** 5 packs **  1 of 1 slot open", 4, "** "},
        {"** 5 packs **  1 of 1 slot open", 5, "1"},
        {"** 5 packs **  1 of 1 slot open", 7, "1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetWord(c.text, c.n), c.word) << '"' << c.text.toStdString() << "\" " << c.n;
    }
}

TEST(LineParts, SenderNickAndTrailingText) {
    EXPECT_EQ(SenderNick(":XDCC|Lab1!~labbot1@127.0.0.1 NOTICE x :hi"), "XDCC|Lab1");
    EXPECT_EQ(SenderNick(":XDCC|Bot!~b@2001:db8::1 NOTICE x :hi"), "XDCC|Bot");
    EXPECT_EQ(SenderNick(":irc.lab.local 001 x :Welcome"), "");
    const std::pair<QString, QString> trailing[] = {
        {":a!b@c PRIVMSG x :hello: there", "hello: there"},
        {":XDCC|Bot!~b@2001:db8::1 NOTICE me :#1 0x [1K] a.bin", "#1 0x [1K] a.bin"},
        {":a!b@2001:db8::1 JOIN :#lab", "#lab"},
        {":a!b@c JOIN #lab", "#lab"},
        {":a!b@c KICK #lab victim", "victim"},
        {":a!b@c QUIT", ""},
        {":a!b@c PRIVMSG x :", ""},
        {":a!b@c NOTICE x :one :two", "one :two"},
        {"PING :irc", "irc"},
        {"ERROR :Closing Link: x[h] (Ping timeout)", "Closing Link: x[h] (Ping timeout)"},
    };
    for (const auto& [line, text] : trailing) {
        EXPECT_EQ(TrailingText(line), text) << line;
    }
}

class LineIntakeTest : public ::testing::Test {
protected:
    LineIntakeTest() {
        client.ApplyTestSettings();
        client.ConnectAndRegister();
    }
    QStringList Queue() const { return client.client->intake.ServerDataList(); }
    TestClient client;
};

TEST_F(LineIntakeTest, CutsLinesAtLineFeedsAcrossEvents) {
    struct Case {
        std::vector<QByteArray> events;
        QStringList lines;
        QByteArray partial;
    };
    const Case cases[] = {
        {{"abc", "def\r\n"}, {"abcdef"}, ""},
        {{"a\r\nb\r\n"}, {"a", "b"}, ""},
        {{"a\n\nb\n"}, {"a", "", "b"}, ""},
        {{"x\ry\n"}, {"x"}, ""},
        {{"one\r\ntw", "o\r\nthr"}, {"one", "two"}, "thr"},
        {{"\n"}, {""}, ""},
    };
    for (const Case& c : cases) {
        TestClient fresh;
        fresh.ApplyTestSettings();
        fresh.ConnectAndRegister();
        for (const QByteArray& bytes : c.events) {
            fresh.socket->Receive(bytes);
        }
        EXPECT_EQ(fresh->intake.ServerDataList(), c.lines) << c.events.front().toStdString();
        EXPECT_EQ(fresh->intake.PartialServerLine(), c.partial);
    }
}

TEST_F(LineIntakeTest, TextWithoutLineFeedIsCutSoMemoryStaysBounded) {
    const QByteArray longText(LineIntake::kMaxLineLength * 2 + 10, 'x');
    client.socket->Receive(longText);
    ASSERT_EQ(Queue().size(), 2);
    EXPECT_EQ(Queue()[0].size(), LineIntake::kMaxLineLength);
    EXPECT_EQ(client->intake.PartialServerLine().size(), 10);
    client.socket->Receive("yz\n");
    EXPECT_EQ(Queue().last(), QString(10, 'x') + "yz");
}

TEST_F(LineIntakeTest, DecodesEachLineOnItsOwn) {
    client.socket->Receive(
        "caf\xe9\r\nl\xc3\xa4"
        "b\r\n");
    EXPECT_EQ(Queue(), (QStringList{QStringLiteral("caf\u00e9"), QStringLiteral("l\u00e4b")}));
}

TEST_F(LineIntakeTest, DataWhileNotConnectedIsNotRead) {
    client.socket->state = TcpSocket::sckClosing;
    client.socket->Receive("late\r\n");
    EXPECT_TRUE(Queue().isEmpty());
    EXPECT_EQ(client.LogMessages().last(), "Disconnected");
}

TEST_F(LineIntakeTest, CheckerDispatchesOneStrippedLinePerTick) {
    client.socket->Receive(":s 999 x :" + QByteArray("\x02") + "bold\r\n\x02\x0f\r\nthird\r\n");
    auto& link = client->intake;
    link.ServerDataCheckerTick();
    EXPECT_EQ(Queue().size(), 2);
    EXPECT_EQ(client->log.ServerWindowLines()[32], ":s 999 x :bold");
    link.ServerDataCheckerTick();
    EXPECT_EQ(client->log.ServerWindowLines()[32], "")
        << "a line of codes alone is still handed on";
    link.ServerDataCheckerTick();
    link.ServerDataCheckerTick();
    EXPECT_TRUE(Queue().isEmpty());
    EXPECT_EQ(client->log.ServerWindowLines()[32], "third");
}
