/*
 * Checks the text that "Get Bot Info" builds for a bot picked in one of the view's lists. A list
 * reports its focus and its selection separately; the button takes the item selected in the list
 * last focused, looks that nick up in BotTable and writes the entry to txtBotInfo, or empties it
 * when one of these steps yields nothing. Tables and view state are filled by hand, without a
 * client or a connection.
 */
#include <gtest/gtest.h>

#include "offers/BotInfo.h"
#include "offers/Tables.h"
#include "session/MainViewState.h"
#include "support/QtPrinters.h"

namespace {

class BotInfoTest : public ::testing::Test {
protected:
    BotInfoTest() {
        AddBot("XDCC|Lab", {"  lab-1KiB.bin", "second pack"});
        AddBot("Other", {"", "", "three"});
        view.PossibleBotsList.setStringList({"XDCC|Lab", "Other"});
        view.WaitBotsList.setStringList({"Other"});
    }
    void AddBot(const QString& nick, const QStringList& descriptions) {
        // The spare row becomes a bot only with CommitSpare(), so the nick and the packs are
        // filled in before that. The first appended pack gets index 1, the number that the text
        // shows.
        BotEntry& bot = tables.BotTable.Spare();
        bot.Nick = nick;
        bot.Channel = "#lab";
        bot.AdLine = "Fresh files " + nick;
        for (const QString& description : descriptions) {
            PackEntry pack;
            pack.Description = description;
            bot.Packs.Append(pack);
        }
        tables.BotTable.CommitSpare();
    }
    // Focuses the list, selects the item and clicks "Get Bot Info".
    QString InfoFrom(const ViewList& list, int selected) {
        info.BotListGotFocus(list);
        info.BotListSelectionChanged(list, selected);
        info.btnBotInfoClick();
        return view.txtBotInfo.Text();
    }

    OfferTables tables;
    MainViewState view;
    // Declared last because members are constructed in this order and it takes the other two.
    BotInfo info{tables, view};
};

TEST_F(BotInfoTest, TheTextListsEveryPackIndexWithCrLfLineEnds) {
    // Leading blanks of a description are dropped: "  lab-1KiB.bin" appears without its two.
    EXPECT_EQ(InfoFrom(view.PossibleBotsList, 0),
              "Nick: XDCC|Lab\r\n"
              "Channel: #lab\r\n"
              "\r\n"
              "** Pack #1 **\r\n"
              "lab-1KiB.bin\r\n"
              "\r\n"
              "** Pack #2 **\r\n"
              "second pack\r\n"
              "\r\n"
              "Ad Line: Fresh files XDCC|Lab\r\n");
    EXPECT_EQ(InfoFrom(view.WaitBotsList, 0),
              "Nick: Other\r\nChannel: #lab\r\n"
              "\r\n** Pack #1 **\r\n\r\n"
              "\r\n** Pack #2 **\r\n\r\n"
              "\r\n** Pack #3 **\r\nthree\r\n"
              "\r\nAd Line: Fresh files Other\r\n")
        << "empty pack elements are listed too";
}

TEST_F(BotInfoTest, TheNickComesFromTheListThatLastHadTheFocus) {
    // Item 0 is Other in the wait list and XDCC|Lab in the possible list, so the nick in the text
    // tells which list was read. Both selections outlast the changes of focus below.
    info.BotListSelectionChanged(view.WaitBotsList, 0);
    info.BotListSelectionChanged(view.PossibleBotsList, 0);
    info.btnBotInfoClick();
    EXPECT_EQ(view.txtBotInfo.Text(), "") << "before any list had the focus";

    info.BotListGotFocus(view.WaitBotsList);
    EXPECT_EQ(view.WaitBotsMarks.Tag, "focus");
    EXPECT_EQ(view.PossibleBotsMarks.Tag, "nofocus");
    EXPECT_EQ(view.RequestedBotsMarks.Tag, "nofocus");
    EXPECT_EQ(view.RespondedBotsMarks.Tag, "nofocus");
    info.btnBotInfoClick();
    EXPECT_TRUE(view.txtBotInfo.Text().startsWith("Nick: Other\r\n"));

    info.BotListGotFocus(view.PossibleBotsList);
    EXPECT_EQ(view.WaitBotsMarks.Tag, "nofocus");
    info.btnBotInfoClick();
    EXPECT_TRUE(view.txtBotInfo.Text().startsWith("Nick: XDCC|Lab\r\n"));
}

TEST_F(BotInfoTest, NoSelectionOrAnUnknownNickEmptiesTheText) {
    struct Case {
        const char* what;
        int selected;
        QStringList items;
    };
    const Case cases[] = {
        {"nothing selected", -1, {"XDCC|Lab"}},
        {"a nick not in the bot table", 0, {"Stranger"}},
        {"a selection past the list's end", 3, {"XDCC|Lab"}},
    };
    for (const Case& c : cases) {
        // Fills the text first, so that an empty result shows it was cleared and not merely left
        // alone.
        ASSERT_FALSE(InfoFrom(view.PossibleBotsList, 0).isEmpty());
        view.RespondedBotsList.setStringList(c.items);
        EXPECT_EQ(InfoFrom(view.RespondedBotsList, c.selected), "") << c.what;
    }
}

TEST_F(BotInfoTest, EmptyingAListDropsItsSelection) {
    ASSERT_FALSE(InfoFrom(view.PossibleBotsList, 1).isEmpty());
    // After the two appends index 1 exists again and the list still has the focus, so the text can
    // only come out empty if the selection itself was dropped.
    view.PossibleBotsList.Clear();
    view.PossibleBotsList.Append("XDCC|Lab");
    view.PossibleBotsList.Append("Other");
    info.btnBotInfoClick();
    EXPECT_EQ(view.txtBotInfo.Text(), "") << "the new entry at the old index was never selected";
}

}  // namespace
