/*
 * Checks the find box above the offers grid: the typed text is matched against pack descriptions,
 * and a hit scrolls the grid to that pack's row. The search leaves its text, the index of the bot
 * and the number of the pack to look at next in three tags of the view, so the tests read its
 * position from there. The earlier cases fill the tables by hand through a small bench, while the
 * last feeds server lines to a whole client to see whether the grid follows new offers.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "offers/OfferSearch.h"
#include "offers/Tables.h"
#include "session/MainViewState.h"
#include "support/QtPrinters.h"
#include "support/TestClient.h"

namespace {

using Packs = std::vector<std::pair<int, QString>>;

// Tables, the view and the search, with bots entered as their lists would leave them.
struct SearchBench {
    // With rows, each pack takes the next offers-grid row as its bot's closing line gives it.
    void AddBot(const QString& nick, bool responded, const Packs& packs, bool rows = true) {
        // Spare gives the blank entry at the end of the table. CommitSpare turns it into a listed
        // bot and adds another blank one, so the entry is filled before that call.
        BotEntry& bot = tables.BotTable.Spare();
        bot.Nick = nick;
        bot.Responded = responded;
        for (const auto& [number, description] : packs) {
            if (bot.PacksUpperBound() < number) {
                bot.Packs.GrowTo(number);
            }
            PackEntry& pack = bot.Packs.Edit(number);
            pack.Number = static_cast<std::int16_t>(number);
            pack.Description = description;
            if (rows) {
                // Row 0 is the header, so reaching row n takes n + 1 rows: the first pack sits in
                // row 1 of a grid of 2.
                view.msgOffers.SetRows(tables.NextOfferRow + 1);
                view.msgOffers.SetCellText(tables.NextOfferRow, 2, description);
                pack.OfferRow = tables.NextOfferRow++;
            }
        }
        tables.BotTable.CommitSpare();
    }
    void Search(const QString& text) {
        search.txtFindChange(text);
        search.btnFindClick();
    }
    QString Caption() const { return view.btnFindCaption.Text(); }
    int TopRow() const { return view.msgOffers.TopRow(); }

    OfferTables tables;
    MainViewState view;
    // The search is constructed from the tables and the view, and members are initialised in the
    // order they are declared, so it has to stay below them.
    OfferSearch search{tables, view, view};
};

class TwoBotsTest : public ::testing::Test {
protected:
    // The first bot takes rows 1 to 3 and the second rows 4 to 8, so pack n of the second bot is
    // at row 3 + n. The expected top rows below depend on this.
    TwoBotsTest() {
        s.AddBot("First", true, {{1, "readme.txt"}, {2, "notes.txt"}, {3, "setup.exe"}});
        s.AddBot("Second", true,
                 {{1, "intro.avi"},
                  {2, "Lab.Movie.Part1.mkv"},
                  {3, "cover.jpg"},
                  {4, "subs.srt"},
                  {5, "lab.movie.PART2.mkv"}});
    }
    SearchBench s;
    MainViewState& view = s.view;
};

TEST_F(TwoBotsTest, ClicksStepThroughTheMatchesThenSayFindAgainAndStartOver) {
    s.search.txtFindChange("MOVIE.part");
    struct Step {
        bool enter;  // Enter in the text box instead of a click
        QString caption;
        int topRow;
        QString botTag;
        QString packTag;
    };
    // The pack tag is one past the pack found, so that the next search goes on behind it: pack 2
    // leaves 3, pack 5 leaves 6. The third step begins beyond the second bot's last pack, finds
    // nothing and sets both tags to 0 while the grid stays at row 8, which is why the fourth finds
    // pack 2 again.
    const Step steps[] = {
        {false, "Find Next", 5, "2", "3"},   // pack 2 of the second bot
        {true, "Find Next", 8, "2", "6"},    // its pack 5
        {false, "Find Again", 8, "0", "0"},  // past the last match
        {true, "Find Next", 5, "2", "3"},    // from the beginning again
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        if (step.enter) {
            s.search.txtFindEnterPressed();
        } else {
            s.search.btnFindClick();
        }
        EXPECT_EQ(s.Caption(), step.caption) << "step " << i;
        EXPECT_EQ(s.TopRow(), step.topRow) << "step " << i;
        EXPECT_EQ(view.txtFindTag, step.botTag) << "step " << i;
        EXPECT_EQ(view.btnFindTag, step.packTag) << "step " << i;
    }
    // The text is kept as typed, although the matching ignores case.
    EXPECT_EQ(view.fraFindTag, "MOVIE.part");
}

TEST_F(TwoBotsTest, ATextFoundNowhereSaysNotFoundAndAnEmptyTextDoesNothing) {
    // Without a text the tags stay empty, whereas a search that ran and failed leaves "0" in them.
    s.search.btnFindClick();
    EXPECT_EQ(s.Caption(), "Find");
    EXPECT_EQ(view.fraFindTag, "");
    EXPECT_EQ(view.txtFindTag, "");

    s.Search("Second");  // a nick: only descriptions are searched
    EXPECT_EQ(s.Caption(), "Not Found");
    EXPECT_EQ(s.TopRow(), 1);
    EXPECT_EQ(view.txtFindTag, "0");
    EXPECT_EQ(view.btnFindTag, "0");
    s.search.btnFindClick();
    EXPECT_EQ(s.Caption(), "Not Found") << "a search that never matched does not say Find Again";
}

TEST_F(TwoBotsTest, ANewTextTurnsTheCaptionBackAndStartsFromTheFirstBot) {
    s.Search("movie");
    ASSERT_EQ(s.TopRow(), 5);
    // The search for "movie" stopped at bot 2 with pack 3 next. Going on from there would find no
    // "txt" at all, so a match in row 1 shows that the new text dropped the old position.
    s.search.txtFindChange("txt");
    EXPECT_EQ(s.Caption(), "Find");
    s.search.btnFindClick();
    EXPECT_EQ(s.TopRow(), 1) << "the first bot's pack 1, not after the last match";
    EXPECT_EQ(s.Caption(), "Find Next");
    EXPECT_EQ(view.txtFindTag, "1");
    EXPECT_EQ(view.btnFindTag, "2");
}

TEST(OfferSearch, PacksOfSilentBotsAndPacksWithoutARowAreNeverFound) {
    struct Case {
        const char* what;
        bool responded;
        bool rows;
    };
    const Case cases[] = {
        {"a bot that never responded", false, true},
        {"packs without an offers row", true, false},
    };
    for (const Case& c : cases) {
        SearchBench s;
        s.AddBot("Shown", true, {{1, "shown.bin"}});
        // In the first case these packs do have rows 2 and 3, so the bot's silence alone must keep
        // them out of the search.
        s.AddBot("Other", c.responded, {{1, "hidden.bin"}, {2, "hidden.iso"}}, c.rows);
        s.Search("hidden");
        EXPECT_EQ(s.Caption(), "Not Found") << c.what;
        EXPECT_EQ(s.TopRow(), 1) << c.what;
    }
}

TEST(OfferSearch, NewOffersDoNotMoveTheGridWhileTheFindButtonHasTheFocus) {
    TestClient client;
    client.ApplyTestSettings();
    client.ConnectAndRegister();
    client.Feed(QStringLiteral(":irc.test 001 Tester :Welcome"));
    client.Feed(QStringLiteral(":irc.test 353 Tester = #lab :DccOne DccTwo"));
    const auto sendList = [&client](const QString& nick) {
        const QStringList lines = {
            QStringLiteral("** To request a file type: \"/msg %1 xdcc send #x\" **").arg(nick),
            QStringLiteral("#1 [1K] one.bin"),
            QStringLiteral("#2 [2K] two.bin"),
            QStringLiteral("Total Offered: 3 KB"),
        };
        for (const QString& text : lines) {
            client.Feed(QStringLiteral(":%1!b@host NOTICE Tester :%2").arg(nick, text));
        }
    };
    const Grid& offers = client->view.msgOffers;
    // Focus is passed on through the grid's tag, which decides whether a finished list scrolls the
    // grid.
    client->offerSearch.btnFindGotFocus();
    EXPECT_EQ(offers.Tag, "don't scroll");
    sendList("DccOne");
    // The header and two packs make 3 rows. The second list brings them to 5, and the grid then
    // scrolls to its last row, 4.
    ASSERT_EQ(offers.Rows(), 3);
    EXPECT_EQ(offers.TopRow(), 1);
    client->offerSearch.btnFindLostFocus();
    EXPECT_EQ(offers.Tag, "scroll");
    sendList("DccTwo");
    ASSERT_EQ(offers.Rows(), 5);
    EXPECT_EQ(offers.TopRow(), 4);
}

}  // namespace
