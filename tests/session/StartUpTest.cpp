/*
 * Checks the state of a freshly started client and the two line stores of its log: the main list,
 * which stamps and scrolls, and the server window, which keeps a fixed number of lines and shows
 * them when its tab is open. Each test makes its own client, so nothing carries over between them.
 */
#include <gtest/gtest.h>

#include "support/TestClient.h"

TEST(StartUp, SetsNamesCaptionAndTheFirstTab) {
    TestClient client;
    EXPECT_EQ(client->general.AppName, "Gleaner");
    EXPECT_EQ(client->general.AppVersionText, "Gleaner v2.0.0");
    EXPECT_EQ(client->view.Caption.Text(), "Gleaner v2.0.0 - Default EFNet")
        << "start-up loads the default profile";
    EXPECT_EQ(client->view.SelectedTab(), 1);
    EXPECT_FALSE(client->view.ServerWindowVisible());
    EXPECT_EQ(client->view.ConnectButtonCaption.Text(), "Connect");
    // Nothing waits, so neither loop wakes the program.
    EXPECT_FALSE(client->intake.ServerDataChecker().isActive());
    EXPECT_FALSE(client->commands.CommandsTimer().isActive());
    EXPECT_EQ(client->commands.CommandsTimer().interval(), 100);
}

TEST(AddToLog, StampsTheTimeAndScrollsFromTheFourthLine) {
    TestClient client;
    // Set to the last second of the minute: the stamp drops the seconds and does not round up, so
    // 09:07:59 gives "09:07".
    client.clock.Set(QDateTime(QDate(2026, 12, 15), QTime(9, 7, 59)));
    auto& log = client->log;
    auto& list = client->view.LogList;
    list.Clear();  // the newcomer's hint of start-up
    for (int i = 1; i <= 3; ++i) {
        log.AddToLog(QStringLiteral("line %1").arg(i));
    }
    EXPECT_EQ(list.Item(0), "09:07 line 1");
    EXPECT_EQ(list.TopIndex(), 0) << "three lines never scroll";
    log.AddToLog(QStringLiteral("line 4"));
    EXPECT_EQ(list.TopIndex(), 1);
    log.AddToLog(QStringLiteral("line 5"));
    EXPECT_EQ(list.TopIndex(), 2);
    // Past its bound the oldest line goes for each new one, and the view keeps following.
    for (int i = 6; i <= AppLog::kMostLogLines + 2; ++i) {
        log.AddToLog(QStringLiteral("line %1").arg(i));
    }
    EXPECT_EQ(list.Count(), AppLog::kMostLogLines);
    EXPECT_EQ(list.Item(0), "09:07 line 3");
    EXPECT_EQ(list.Item(list.Count() - 1),
              QStringLiteral("09:07 line %1").arg(AppLog::kMostLogLines + 2));
    EXPECT_EQ(list.TopIndex(), AppLog::kMostLogLines - 3);
}

TEST(AddServerWindowLine, KeepsTheLast32LinesAndRefreshesOnlyWhenShown) {
    TestClient client;
    auto& log = client->log;
    for (int i = 1; i <= 40; ++i) {
        log.AddServerWindowLine(QStringLiteral("L%1").arg(i));
    }
    const auto& lines = client->log.ServerWindowLines();
    // After 40 lines slot n holds line n + 8: slot 1 has L9 and slot 32 has L40.
    EXPECT_EQ(lines[1], "L9");
    EXPECT_EQ(lines[32], "L40");
    EXPECT_EQ(lines[0], "L8") << "slot 0 takes the line pushed out";
    EXPECT_TRUE(client->view.txtServerWindow.Text().isEmpty()) << "hidden frame stays as it was";

    client->view.SelectTab(3);
    EXPECT_TRUE(client->view.txtServerWindow.Text().isEmpty())
        << "switching tabs does not refresh by itself";
    log.AddServerWindowLine(QStringLiteral("L41"));
    const QString shown = client->view.txtServerWindow.Text();
    // L41 moves every line up by one slot, which leaves L10 to L41, 32 lines in all.
    EXPECT_TRUE(shown.startsWith("L10\r\nL11\r\n"));
    EXPECT_TRUE(shown.endsWith("L40\r\nL41\r\n"));
    EXPECT_EQ(shown.count("\r\n"), 32);
}

TEST(AddServerWindowLine, EmptySlotsShowAsEmptyLines) {
    TestClient client;
    client->view.SelectTab(3);
    client->log.AddServerWindowLine(QStringLiteral("only"));
    // The newest line sits in the last slot, so the 31 unused ones come before it.
    EXPECT_EQ(client->view.txtServerWindow.Text(), QString("\r\n").repeated(31) + "only\r\n");
}
