#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>

#include "session/Dispatcher.h"
#include "session/LineParts.h"
#include "session/StripFormatting.h"
#include "support/IntakeRig.h"
#include "support/RecordingHandlers.h"
#include "support/TestClient.h"

namespace {
// A separate string because in a literal such as "\x0312" the digits after the code would be read
// as part of the hex escape.
const QString C3(QChar(3));
}

TEST(StripFormatting, RemovesCodesAndColourNumbers) {
    struct Case {
        QString in;
        QString out;
    };
    // A colour code takes up to two digits and, only if a digit follows the comma, up to two more.
    // So "1,234" loses "1,23" and leaves "4", "123" leaves "3", and in "12,a" the comma stays as
    // text. The CTCP mark, character 1, is kept, since the dispatcher needs it to recognise
    // queries.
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
    // Words count from 1. Of two blanks in a row, the first stays on the word before it: "a  b"
    // gives "a " and "b". A leading blank makes word 1 empty, and a trailing one adds an empty
    // last word. Past the end the result is "%error%", so a caller can tell a missing word from an
    // empty one. In the slot line this leaves the free count at word 5 and the total at word 7.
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
    // Without a "!" the prefix is a server's name, so there is no nick and the result is empty.
    EXPECT_EQ(SenderNick(":irc.lab.local 001 x :Welcome"), "");
    // The text starts after the first colon that opens a word, so the colons inside an IPv6 host
    // do not count and later ones stay in the text: "one :two". Without such a colon the last
    // parameter is taken, and a bare QUIT gives nothing.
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

// Taken off the received bytes: a tag's value is never text of the line.
TEST(LineParts, MessageTagsAreTakenOffTheFront) {
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"@time=2027-01-03T01:41:37.259Z :irc.lab 001 me :Welcome", ":irc.lab 001 me :Welcome"},
        {"@time=x;account=a   AUTHENTICATE :+", "AUTHENTICATE :+"},
        {"@msgid=1 PING :irc.lab", "PING :irc.lab"},
        {"@only-tags", ""},
        {":a!b@c PRIVMSG #lab :@time=x stays", ":a!b@c PRIVMSG #lab :@time=x stays"},
        {"", ""},
    };
    for (const auto& [line, bare] : cases) {
        EXPECT_EQ(WithoutMessageTags(line), bare) << line.constData();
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
    // Only a line feed ends a line. A carriage return ends the text within it, so "x\ry\n" gives
    // "x" and the "y" is dropped. Empty lines are kept, and bytes after the last line feed wait as
    // the partial line: "thr".
    const Case cases[] = {
        {{"abc", "def\r\n"}, {"abcdef"}, ""},
        {{"a\r\nb\r\n"}, {"a", "b"}, ""},
        {{"a\n\nb\n"}, {"a", "", "b"}, ""},
        {{"x\ry\n"}, {"x"}, ""},
        {{"one\r\ntw", "o\r\nthr"}, {"one", "two"}, "thr"},
        {{"\n"}, {""}, ""},
    };
    for (const Case& c : cases) {
        // A new client for each case, so that neither waiting lines nor a partial line carries
        // over.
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
    // Two full lengths and 10 bytes more: two lines are cut off without a line feed and 10
    // characters stay partial. The "yz" that follows completes them to a line of 12.
    const QByteArray longText(LineIntake::kMaxLineLength * 2 + 10, 'x');
    client.socket->Receive(longText);
    ASSERT_EQ(Queue().size(), 2);
    EXPECT_EQ(Queue()[0].size(), LineIntake::kMaxLineLength);
    EXPECT_EQ(client->intake.PartialServerLine().size(), 10);
    client.socket->Receive("yz\n");
    EXPECT_EQ(Queue().last(), QString(10, 'x') + "yz");
}

TEST_F(LineIntakeTest, DecodesEachLineOnItsOwn) {
    // The lone byte E9 is not valid UTF-8 and is read as a single-byte character, while C3 A4 is
    // valid and becomes one letter. The literal is split before "b" because that letter would
    // otherwise extend the hex escape.
    client.socket->Receive(
        "caf\xe9\r\nl\xc3\xa4"
        "b\r\n");
    EXPECT_EQ(Queue(), (QStringList{QStringLiteral("caf\u00e9"), QStringLiteral("l\u00e4b")}));
}

// The handlers and the Server Window see the line as a server without tags would send it.
TEST_F(LineIntakeTest, TaggedLinesLoseTheirTagsOnIntake) {
    client.socket->Receive(
        "@time=2027-01-03T01:41:37.259Z :irc.lab 353 Tester = #lab :@+XDCC|Bot\r\n"
        "plain\r\n");
    EXPECT_EQ(Queue(), (QStringList{":irc.lab 353 Tester = #lab :@+XDCC|Bot", "plain"}));
}

TEST_F(LineIntakeTest, DataWhileNotConnectedIsNotRead) {
    client.socket->state = TcpSocket::sckClosing;
    client.socket->Receive("late\r\n");
    EXPECT_TRUE(Queue().isEmpty());
    EXPECT_EQ(client.LogMessages().last(), "Disconnected");
}

TEST_F(LineIntakeTest, CheckerHandsOnStrippedLinesInOrder) {
    // The code 02 stands in its own literal because the "b" of "bold" is a hex digit and would be
    // taken into the escape.
    client.socket->Receive(":s 999 x :" + QByteArray("\x02") + "bold\r\n\x02\x0f\r\nthird\r\n");
    client->intake.ServerDataCheckerTick();
    EXPECT_TRUE(Queue().isEmpty());
    const auto& window = client->log.ServerWindowLines();
    EXPECT_EQ(window[30], ":s 999 x :bold");
    EXPECT_EQ(window[31], "") << "a line of codes alone is still handed on";
    EXPECT_EQ(window[32], "third");
}

// A tick works until its time budget is spent; the next goes on where it stopped.
TEST_F(LineIntakeTest, ATickStopsWhenItsBudgetIsSpentAndTheNextGoesOn) {
    IntakeRig rig(client);
    ScriptedSocket& socket = rig.socket;
    LineIntake& intake = rig.intake;
    QStringList handled;
    rig.handlers.onCall = [&](const QString&, const QString& line) {
        handled << line;
        client.clock.AdvanceMs(3);  // each line takes 3 ms
    };
    EXPECT_FALSE(intake.ServerDataChecker().isActive()) << "no line waits";
    QByteArray lines;
    for (int i = 1; i <= 7; ++i) {
        lines += ":b!u@h NOTICE me :line " + QByteArray::number(i) + "\r\n";
    }
    socket.Receive(lines);
    EXPECT_TRUE(intake.ServerDataChecker().isActive()) << "a line arrived";
    intake.ServerDataCheckerTick();
    ASSERT_EQ(handled.size(), 3) << "0, 3 and 6 ms are within the budget of 8";
    intake.ServerDataCheckerTick();
    EXPECT_EQ(handled.size(), 6);
    EXPECT_TRUE(intake.ServerDataChecker().isActive());
    intake.ServerDataCheckerTick();
    ASSERT_EQ(handled.size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_TRUE(handled[i].endsWith(":line " + QString::number(i + 1))) << handled[i];
    }
    EXPECT_FALSE(intake.ServerDataChecker().isActive()) << "the queue is empty";
}

// An intake rig whose lines take time to handle while slow is set: 10 ms each, so that one line
// is handled a tick and the queue fills.
struct SlowIntake : IntakeRig {
    explicit SlowIntake(TestClient& client) : IntakeRig(client) {
        handlers.onCall = [this, &client](const QString&, const QString& line) {
            handled.push_back(line.section(QLatin1Char(' '), 4, 4).toInt());
            if (slow) {
                client.clock.AdvanceMs(10);
            }
        };
    }
    std::vector<int> handled;
    bool slow = true;
};

// At its bound the bytes stay with the socket (and so with the sender); they are taken again as
// the queue drains, and all that is left is taken when the link closes. Short lines and long
// ones alike.
TEST_F(LineIntakeTest, ReadingPausesAtTheBoundAndNothingIsLost) {
    for (const qsizetype lineBytes : {qsizetype{300}, qsizetype{30000}}) {
        SlowIntake own(client);
        const int total = static_cast<int>(2 * LineIntake::kMostWaitingBytes / lineBytes);
        QByteArray bytes;
        for (int i = 1; i <= total; ++i) {
            QByteArray line = ":b!u@h NOTICE me :- " + QByteArray::number(i) + " ";
            bytes += line + QByteArray(lineBytes - line.size() - 2, 'x') + "\r\n";
        }
        own.socket.Receive(bytes);
        EXPECT_LE(own.socket.incoming.size(), bytes.size() - LineIntake::kMostBytesTakenAtOnce)
            << "one event takes its most only";
        for (int tick = 0; tick < 100 && !own.intake.ReadingPaused(); ++tick) {
            own.intake.ServerDataCheckerTick();
        }
        ASSERT_TRUE(own.intake.ReadingPaused()) << lineBytes;
        EXPECT_LE(own.intake.WaitingBytes(),
                  LineIntake::kMostWaitingBytes + LineIntake::kReadChunkBytes);
        EXPECT_FALSE(own.socket.incoming.isEmpty()) << "left with the socket";

        own.slow = false;  // the clock stands still: a tick drains the queue, then takes again
        own.intake.ServerDataCheckerTick();
        EXPECT_GT(own.intake.WaitingLineCount(), 0) << "taken again after draining";
        EXPECT_EQ(own.intake.ServerDataList().first().section(' ', 4, 4).toInt(),
                  own.handled.back() + 1);

        own.socket.PeerClose();
        EXPECT_TRUE(own.socket.incoming.isEmpty()) << "the rest is taken at the close";
        while (own.intake.WaitingLineCount() > 0) {
            own.intake.ServerDataCheckerTick();
        }
        ASSERT_EQ(own.handled.size(), static_cast<size_t>(total));
        for (int i = 0; i < total; ++i) {
            ASSERT_EQ(own.handled[static_cast<size_t>(i)], i + 1) << "in order";
        }
    }
}

// A burst of 300-byte notices numbered from 1 to total, with the given lines in their places.
QByteArray NoticeBurst(int total, const std::map<int, QByteArray>& placed) {
    const qsizetype lineBytes = 300;
    QByteArray bytes;
    for (int i = 1; i <= total; ++i) {
        if (const auto line = placed.find(i); line != placed.end()) {
            bytes += line->second + "\r\n";
            continue;
        }
        QByteArray line = ":b!u@h NOTICE me :- " + QByteArray::number(i) + " ";
        bytes += line + QByteArray(lineBytes - line.size() - 2, 'x') + "\r\n";
    }
    return bytes;
}

// Bursts of so many times the bound in 300-byte lines.
int BurstLines(int bounds) {
    return static_cast<int>(bounds * LineIntake::kMostWaitingBytes / 300);
}

void TickUntilReadingPauses(SlowIntake& own) {
    for (int tick = 0; tick < 100 && !own.intake.ReadingPaused(); ++tick) {
        own.intake.ServerDataCheckerTick();
    }
}

// While reading waits for the queue, PINGs still with the socket are answered at once, however
// much waits before them, tagged ones too; when their lines are taken at last they are not
// answered again, and every other line is handled in order.
TEST_F(LineIntakeTest, PingsBehindAFullQueueAreAnsweredFromTheSocketOnce) {
    SlowIntake own(client);
    const int total = BurstLines(2);
    const std::map<int, QByteArray> pings = {
        {10, "PING :early"},
        {total * 7 / 10, "PING :middle"},
        {total * 7 / 10 + 1, "@time=2024-01-01T00:00:00Z PING :tag"},
        {total - 1, "PING"}};
    const QByteArray bytes = NoticeBurst(total, pings);
    own.socket.Receive(bytes);
    TickUntilReadingPauses(own);
    ASSERT_TRUE(own.intake.ReadingPaused());
    ASSERT_GT(own.socket.incoming.size(), bytes.size() * 4 / 10) << "the later PINGs are unread";
    const QStringList pongs = {"PONG :early", "PONG :middle", "PONG :tag", "PONG irc.test"};
    EXPECT_EQ(client.TakeSent(), pongs);

    own.slow = false;
    own.socket.PeerClose();
    while (own.intake.WaitingLineCount() > 0) {
        own.intake.ServerDataCheckerTick();
    }
    EXPECT_EQ(client.TakeSent(), QStringList{}) << "each answered once";
    std::vector<int> notices;
    std::copy_if(own.handled.begin(), own.handled.end(), std::back_inserter(notices),
                 [](int n) { return n != 0; });
    ASSERT_EQ(notices.size(), static_cast<size_t>(total) - pings.size());
    EXPECT_TRUE(std::is_sorted(notices.begin(), notices.end())) << "in order";
}

// What was looked through on a connection that ended with bytes unread says nothing about the
// next one: a PING of the next one at the same place of its stream as the ended one's unread
// PING is answered all the same.
TEST_F(LineIntakeTest, ANewConnectionIsLookedThroughFromItsStart) {
    SlowIntake own(client);
    QObject::connect(&own.socket, &TcpSocket::Connected, &own.intake, &LineIntake::OnConnected);
    const int total = BurstLines(2);
    const QByteArray first = NoticeBurst(total, {{total * 7 / 10, "PING :first"}});
    own.socket.Receive(first);
    TickUntilReadingPauses(own);
    ASSERT_TRUE(own.intake.ReadingPaused());
    ASSERT_EQ(client.TakeSent(), QStringList{"PONG :first"});
    const qsizetype taken = first.size() - own.socket.incoming.size();
    const qsizetype filler = first.indexOf("PING :first") - taken;
    ASSERT_GT(filler, 1000);
    own.socket.Close();  // the unread rest goes with it
    own.slow = false;
    while (own.intake.WaitingLineCount() > 0) {
        own.intake.ServerDataCheckerTick();
    }

    own.socket.Connect();
    own.socket.Open();
    const QByteArray note = ":b!u@h NOTICE me :- 1 ";
    own.socket.Receive(note + QByteArray(filler - note.size() - 2, 'x') + "\r\nPING :again\r\n");
    for (int tick = 0; tick < 100 && !own.socket.incoming.isEmpty(); ++tick) {
        own.intake.ServerDataCheckerTick();
    }
    EXPECT_EQ(client.TakeSent(), QStringList{"PONG :again"});
}

// Pings among other lines: each is answered once, as soon as it reads as one, and shown and
// noted in its own turn; no other line is taken for one.
TEST_F(LineIntakeTest, PingsAmongLinesAreAnsweredOnceAndShownInTheirTurn) {
    client->general.Settings.hidepingpong = false;
    const qsizetype logged = client->view.LogList.Count();
    client.socket->Receive(
        ":s 372 Tester :- one\r\nPING :1\r\nPING :2\r\n:s 372 Tester :- two\r\n"
        "PING  :3\r\n\x02PING :4\r\n:s 372 Tester :- three\r\n");
    EXPECT_EQ(client.TakeSent(), (QStringList{"PONG :1", "PONG :2", "PONG :3"}));
    while (client->intake.WaitingLineCount() > 0) {
        client->intake.ServerDataCheckerTick();
    }
    EXPECT_EQ(client.TakeSent(), QStringList{"PONG :4"}) << "read as one once stripped";
    const auto& window = client->log.ServerWindowLines();
    const QStringList shown = {":s 372 Tester :- one",
                               "PING :1",
                               "PING :2",
                               ":s 372 Tester :- two",
                               "PING  :3",
                               "PING :4",
                               "* PONG :4",
                               ":s 372 Tester :- three"};
    // The window keeps its newest lines last.
    ASSERT_GE(window.size(), shown.size());
    const qsizetype first = window.size() - shown.size();
    for (int i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(window[first + i], shown[i]) << i;
    }
    const QStringList noted = client.LogMessages().mid(logged);
    EXPECT_EQ(noted.size(), 4);
    for (const QString& line : noted) {
        EXPECT_TRUE(line.startsWith("Ping? Pong! ")) << line.toStdString();
    }
}

// A server PING is answered as its line is read, ahead of the lines that wait before it; the
// line itself is logged in its order and not answered again. A line that only reads as a PING
// once its formatting is stripped is answered when it is handled.
TEST_F(LineIntakeTest, AServerPingIsAnsweredAsItIsReadAndLoggedInItsOrder) {
    struct Case {
        QByteArray ping;
        QString pong;
        bool ahead;
    };
    const Case cases[] = {
        {"PING :cookie", "PONG :cookie", true},
        {"PING", "PONG irc.test", true},
        {"PING irc.test", "PONG irc.test", true},
        {"\x02PING :late", "PONG :late", false},
    };
    for (const Case& c : cases) {
        TestClient fresh;
        fresh.ApplyTestSettings();
        fresh.ConnectAndRegister();
        QByteArray burst;
        for (int i = 0; i < 3000; ++i) {
            burst += ":b!u@h NOTICE Tester :line " + QByteArray::number(i) + "\r\n";
        }
        fresh.socket->Receive(burst + c.ping + "\r\n:s 372 Tester :- after\r\n");
        EXPECT_EQ(fresh.TakeSent(), c.ahead ? QStringList{c.pong} : QStringList{})
            << c.ping.toStdString();
        EXPECT_FALSE(fresh.LogMessages().join('|').contains("Ping? Pong!"));
        while (fresh->intake.WaitingLineCount() > 0) {
            fresh->intake.ServerDataCheckerTick();
        }
        EXPECT_EQ(fresh.TakeSent(), c.ahead ? QStringList{} : QStringList{c.pong})
            << c.ping.toStdString();
        EXPECT_TRUE(fresh.LogMessages().last().startsWith("Ping? Pong! ")) << c.ping.toStdString();
        const auto& window = fresh->log.ServerWindowLines();
        // A PONG sent as the line is handled shows between it and the next.
        EXPECT_EQ(window[c.ahead ? 31 : 30], QString::fromLatin1(c.ping).remove(QChar(2)))
            << "in its order";
        EXPECT_EQ(window[32], ":s 372 Tester :- after");
    }
}
