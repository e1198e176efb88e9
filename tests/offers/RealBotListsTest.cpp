// What real bots and servers send, beside the texts the program was first written for: Debian's
// iroffer 1.4, iroffer-dinoex (which most channels run), ngircd, and senders on IPv6.
#include <gtest/gtest.h>

#include <functional>

#include "support/TestClient.h"
#include "support/Transcript.h"

namespace {

// Serves TEST_F as a fixture and is also created as a plain object inside loops, which is why its
// members are public. Those loops sit in TEST cases under the suite name RealBotLists, because
// GoogleTest does not let TEST and TEST_F share a suite.
class RealBotListsTest : public ::testing::Test {
public:
    RealBotListsTest() {
        client.ApplyTestSettings({"#lab"});
        client.ConnectAndRegister();
        client.Feed(QStringLiteral(":irc.test 001 Tester :Welcome"));
        // The names reply is what puts the bot into the tables. Its lines are read as a list after
        // this.
        client.Feed(QStringLiteral(":irc.test 353 Tester = #lab :XDCC|Bot"));
    }
    void FromBot(const QString& text) {
        client.Feed(QStringLiteral(":XDCC|Bot!~bot@127.0.0.1 NOTICE Tester :") + text);
    }
    // Index 1 is the first bot of the table, and the names reply above lists just this one.
    BotEntry& Bot() { return client->tables.BotTable[1]; }
    // GoogleTest leaves TestBody pure virtual, so without this empty override the class could not
    // be created directly.
    void TestBody() override {}
    TestClient client;
};

// Start-up of a client that reads a recorded session as the given nick.
std::unique_ptr<TestClient> Listener(const QString& nick) {
    auto listener = std::make_unique<TestClient>();
    TestProfile profile;
    // The recorded lines are addressed to the nick of that session, so it has to be in the profile
    // before the client connects.
    profile.nick = nick;
    ApplyTestProfile(**listener, profile);
    listener->ConnectAndRegister();
    return listener;
}

// FindBot answers 0 for an unknown nick, which becomes a null pointer here so that a test can
// assert on it. The entry belongs to the client's table and must not be used after the client is
// gone.
const BotEntry* FindBotEntry(TestClient& client, const QString& nick) {
    const int i = FindBot(client->tables.BotTable, nick);
    return i == 0 ? nullptr : &client->tables.BotTable[i];
}

// The offers grid rows of one bot: size and description.
QStringList OffersOf(TestClient& client, const QString& nick) {
    const Grid& offers = client->view.msgOffers;
    QStringList rows;
    // Starts below the header. Comparing the name also passes over other bots' rows and the blank
    // row of an unused grid.
    for (int row = 1; row < offers.Rows(); ++row) {
        if (offers.CellText(row, 0) == nick) {
            rows << offers.CellText(row, 1) + " " + offers.CellText(row, 2);
        }
    }
    return rows;
}

// In the order of the grid, as the lists are compared whole. The accented letters are written as
// escapes so that they do not depend on the encoding the source is compiled with.
const QStringList kDinoOffers = {
    "1K lab-1KiB.bin",
    "600K lab-600KiB.bin",
    "20M lab-20MiB.bin",
    "300K lab file with spaces.bin",
    QStringLiteral("2K l\u00e4b-\u00f1\u00e4m\u00e9-\u00fcber.bin"),
    "4.0G lab-4GiB-sparse.bin",
};

}  // namespace

// Each kind of list line as each bot words it is read into the same fields.
TEST(RealBotLists, ListLinesOfEveryBotFillTheSameFields) {
    using Read = std::function<QString(const BotEntry&)>;
    const Read method = [](const BotEntry& bot) { return bot.RequestMethod; };
    const Read slotCounts = [](const BotEntry& bot) {
        return QStringLiteral("%1/%2").arg(bot.FreeSlots).arg(bot.TotalSlots);
    };
    // A bot without packs has a bound of 0, and entry 0 reads empty, giving "#0 [] ". The note
    // line below expects exactly that, which proves that it added no pack.
    const Read pack = [](const BotEntry& bot) {
        const PackEntry& last = bot.Packs[bot.PacksUpperBound()];
        // Size and description are filled in by one call, so a "%3" inside a size would not be
        // taken for a placeholder.
        return QStringLiteral("#%1 [%2] %3").arg(last.Number).arg(last.Size, last.Description);
    };
    const Read ad = [](const BotEntry& bot) { return bot.AdLine; };
    struct Case {
        const char* who;
        QString text;
        Read read;
        QString expected;
    };
    // The expected values are the normalised ones: "/MSG" is read as "msg", the padding in "[
    // 1K]" is dropped, and "0 of 1 slot open, Queue: 2/3" gives 0/1, not the queue's figures. An
    // empty advertisement means that the line was recognised as something else.
    const Case cases[] = {
        {"classic", "** To request a file type: \"/msg XDCC|Bot xdcc send #x\" **", method, "msg"},
        {"iroffer", "** To request a file, type \"/msg XDCC|Bot xdcc send #x\" **", method, "msg"},
        {"dinoex", "** To request a file, type \"/MSG XDCC|Bot XDCC SEND x\" **", method, "msg"},
        {"classic", "** To request a file type: \"/ctcp XDCC|Bot xdcc send #x\" **", method,
         "ctcp"},
        {"capitals", "** To request a file type: \"/CTCP XDCC|Bot XDCC SEND #x\" **", method,
         "ctcp"},
        {"classic", "** 3 packs **  2 of 3 slots open", slotCounts, "2/3"},
        {"iroffer", "** 5 packs **  1 of 1 slot open", slotCounts, "1/1"},
        {"iroffer", "** 3 packs **  2 of 2 slots open, Min: 20.0KB/s", slotCounts, "2/2"},
        {"dinoex", "** 6 packs **  1 of 1 slot open, Record: 933741.8kB/s", slotCounts, "1/1"},
        {"dinoex", "** 6 packs **  0 of 1 slot open, Queue: 2/3, Record: 191401.9kB/s", slotCounts,
         "0/1"},
        {"classic", "#1 0x [1K] a.bin", pack, "#1 [1K] a.bin"},
        {"iroffer", "#1  0x [  1K] lab-1KiB.bin", pack, "#1 [1K] lab-1KiB.bin"},
        {"dinoex", "#1 17x [  1K] lab-1KiB.bin", pack, "#1 [1K] lab-1KiB.bin"},
        {"dinoex", "#2  6x [600K] lab-600KiB.bin", pack, "#2 [600K] lab-600KiB.bin"},
        {"iroffer", "** Gleaner lab bot 1 headline **", ad, "Gleaner lab bot 1 headline"},
        {"dinoex", "** Gleaner lab bot 3 credit line **", ad, "Gleaner lab bot 3 credit line"},
        // Instructions framed like an advertisement are none.
        {"iroffer", "** To request details, type \"/msg XDCC|Bot xdcc info #x\" **", ad, ""},
        {"dinoex", "** To request details, type \"/MSG XDCC|Bot XDCC INFO x\" **", ad, ""},
        {"dinoex", "** To stop this listing, type \"/MSG XDCC|Bot XDCC STOP\" **", ad, ""},
        {"dinoex help", "** Cancel download:   \"/MSG XDCC|Bot XDCC CANCEL\" **", ad, ""},
        {"classic", "** Brand new files daily **", ad, "Brand new files daily"},
        {"dinoex", "** Gleaner lab bot 3 headline **", ad, "Gleaner lab bot 3 headline"},
        // Lines that carry nothing for the tables.
        {"iroffer", "** Bandwidth Usage ** Current: 0.0KB/s,", ad, ""},
        {"dinoex", "** Bandwidth Usage ** Current: 0.0kB/s, Record: 69926.1kB/s", ad, ""},
        {"dinoex", "^-  a note on pack two", pack, "#0 [] "},
        {"dinoex", "^-  a note on pack two", ad, ""},
    };
    for (const Case& c : cases) {
        // A client of its own for each line, since a field filled by an earlier case would hide a
        // line that is not read.
        RealBotListsTest fresh;
        fresh.FromBot(c.text);
        EXPECT_EQ(c.read(fresh.Bot()), c.expected) << c.who << ": " << c.text;
    }
}

TEST(RealBotLists, ListsEndingInEveryBotsClosingLineAddTheRows) {
    // The totals are written with and without a space before the unit, and two of them are far
    // above the single 1K pack sent, so the rows must not depend on the sum agreeing.
    const QString closing[] = {
        "Total Offered: 1 KB",
        "Total Offered: 20.9 MB  Total Transferred: 0.00 MB",
        "Total Offered: 4.0GB  Total Transferred: 8.0GB",
    };
    for (const QString& line : closing) {
        RealBotListsTest fresh;
        fresh.FromBot(
            QStringLiteral("** To request a file, type \"/msg XDCC|Bot xdcc send #x\" **"));
        fresh.FromBot(QStringLiteral("#1 17x [  1K] lab-1KiB.bin"));
        EXPECT_TRUE(OffersOf(fresh.client, "XDCC|Bot").isEmpty()) << "rows wait for the end";
        fresh.FromBot(line);
        EXPECT_EQ(OffersOf(fresh.client, "XDCC|Bot"), QStringList{"1K lab-1KiB.bin"}) << line;
    }
}

// iroffer-dinoex's reply to "xdcc list", asked twice (plain and CTCP), with another bot's
// channel list in between.
TEST(RealBotLists, DinoexListByMessageFillsTheGrid) {
    auto listener = Listener(QStringLiteral("ListDino"));
    for (const QString& line : ServerLinesOf(QStringLiteral("20-dinoex-02-xdcc-list.txt"))) {
        listener->Feed(line);
    }
    const BotEntry* dino = FindBotEntry(*listener, QStringLiteral("XDCC|Dino"));
    // Stops the test here, as the checks below go through the pointer.
    ASSERT_NE(dino, nullptr);
    EXPECT_EQ(dino->RequestMethod, "msg");
    EXPECT_EQ(dino->FreeSlots, 1);
    EXPECT_EQ(dino->TotalSlots, 1);
    EXPECT_EQ(dino->AdLine, "Gleaner lab bot 3 credit line");
    EXPECT_EQ(OffersOf(*listener, QStringLiteral("XDCC|Dino")), kDinoOffers)
        << "one row per pack, the note line none, although the list came more than once";
    // Column 5 is the channel, which comes from where the bot was seen.
    EXPECT_EQ(listener->client->view.msgOffers.CellText(1, 5), "#lab");
}

// The list iroffer-dinoex posts to its channel, which a passive client reads without asking.
TEST(RealBotLists, DinoexChannelListFillsTheGridWithoutAsking) {
    auto listener = Listener(QStringLiteral("WatchDino"));
    // Set before the first recorded line is fed, so that the client is already passive when it
    // learns of the bots.
    listener->client->general.Settings.passive = 1;
    for (const QString& line : ServerLinesOf(QStringLiteral("20-dinoex-03-channel-plist.txt"))) {
        listener->Feed(line);
    }
    // The filter ignores case because a request may be spelled "XDCC LIST" as well.
    EXPECT_TRUE(listener->client->view.CommandsList.Items()
                    .filter("xdcc list", Qt::CaseInsensitive)
                    .isEmpty())
        << "nothing asked";
    EXPECT_EQ(OffersOf(*listener, QStringLiteral("XDCC|Dino")), kDinoOffers);
    // The same recording carries another bot's list, and its rows must not mix with those compared
    // above.
    EXPECT_EQ(OffersOf(*listener, QStringLiteral("XDCC|Lab2")).size(), 3);
    const BotEntry* dino = FindBotEntry(*listener, QStringLiteral("XDCC|Dino"));
    ASSERT_NE(dino, nullptr);
    EXPECT_EQ(dino->AdLine, "Gleaner lab bot 3 credit line");
}

// Senders connected over IPv6 have ":" in their address; every handler that reads a line's
// trailing text still finds it.
TEST_F(RealBotListsTest, SendersWithIPv6AddressesAreReadByEveryHandler) {
    // Cutting at the second colon of the line would give "db8::1 NOTICE ..." in place of the text,
    // so the trailing part has to be looked for behind the address.
    const QString bot = QStringLiteral(":XDCC|Bot!~b@2001:db8::1 ");
    client.Feed(bot + "NOTICE Tester :** To request a file, type \"/MSG XDCC|Bot XDCC SEND x\" **");
    client.Feed(bot + "NOTICE Tester :#1 0x [1K] notice.bin");
    // The second pack comes through the channel while the rest of the list comes as notices. Both
    // packs must end up in the same list, in order of arrival.
    client.Feed(bot + "PRIVMSG #lab :#2 0x [2K] channel.bin");
    client.Feed(bot + "NOTICE Tester :Total Offered: 3 KB");
    // The parentheses keep the macro from splitting its arguments at the comma inside the braces.
    EXPECT_EQ(OffersOf(client, "XDCC|Bot"), (QStringList{"1K notice.bin", "2K channel.bin"}));

    client.Feed(":XDCC|Other!~o@2001:db8::2 JOIN :#lab");
    EXPECT_EQ(client->view.PossibleBotsList.Items(), (QStringList{"XDCC|Bot", "XDCC|Other"}));

    // Row 1 is the one channel joined and column 1 its topic. The server's 332 reply further down
    // has to replace this text in the same cell.
    client.Feed(":Op!~op@2001:db8::3 TOPIC #lab :a new topic");
    EXPECT_EQ(client->view.msgChannels.CellText(1, 1), "a new topic");

    // A server known by its IPv6 address.
    client.Feed(":2001:db8::53 332 Tester #lab :the topic sent after a join");
    EXPECT_EQ(client->view.msgChannels.CellText(1, 1), "the topic sent after a join");
    // A server's prefix has no nick or "!" before the address, so these lines test the address on
    // its own. The new name goes to the end of the list.
    client.Feed(":2001:db8::53 353 Tester = #lab :XDCC|Third");
    EXPECT_EQ(client->view.PossibleBotsList.Items().last(), "XDCC|Third");
    client.Feed(":2001:db8::53 439 Tester :Please wait while we process your connection.");
    EXPECT_EQ(client.LogMessages().last(), "Please wait while we process your connection.");

    // Tester is the client's own nick, so this is its own removal: the reason goes both to the log
    // and to the channel's status in column 4.
    client.Feed(":Op!~op@2001:db8::3 KICK #lab Tester :no bots here");
    EXPECT_EQ(client.LogMessages().last(), "Kicked from #lab by Op: no bots here");
    EXPECT_EQ(client->view.msgChannels.CellText(1, 4), "Kicked: no bots here");
}
