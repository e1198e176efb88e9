#pragma once

#include <gtest/gtest.h>

#include "queues/QueueTable.h"
#include "support/TestClient.h"

// A connected client that knows one bot, XDCC|Bot on #lab, listing three packs in the offers
// grid (rows 1 to 3), with one free slot; queue tracking and automatic requesting on.
// Tests that want a fresh one in a loop build it themselves, hence public.
class QueueFixture : public ::testing::Test {
public:
    explicit QueueFixture(
        TestClient::TransferSockets transferSockets = TestClient::TransferSockets::Scripted,
        WriteMode transferWrites = WriteMode::Inline, TestEnvironment::FileSteps fileSteps = {})
        : client(transferSockets, transferWrites, std::move(fileSteps)) {
        client.ApplyTestSettings({"#lab"});
        Settings& settings = client->general.Settings;
        settings.trackqueues = 1;
        settings.autorequest = 1;
        client.ConnectAndRegister();
        client.Feed(QStringLiteral(":irc.test 001 Tester :Welcome"));
        client.Feed(QStringLiteral(":irc.test 353 Tester = #lab :XDCC|Bot"));
        ListPacks(QStringLiteral("msg"), 1);
        client.TakeSent();
    }
    // The bot's list: its request method, free slots of 1, and packs 1 to 3.
    void ListPacks(const QString& method, int freeSlots) {
        FromBot(QStringLiteral("** To request a file type: \"/%1 XDCC|Bot xdcc send #x\" **")
                    .arg(method));
        FromBot(QStringLiteral("** 3 packs **  %1 of 1 slot open").arg(freeSlots));
        FromBot(QStringLiteral("#1 0x [1K] one.bin"));
        FromBot(QStringLiteral("#2 0x [2K] two.bin"));
        FromBot(QStringLiteral("#3 0x [3K] three.bin"));
        FromBot(QStringLiteral("Total Offered: 6 KB"));
    }
    void FromBot(const QString& text) {
        client.Feed(QStringLiteral(":XDCC|Bot!~bot@127.0.0.1 NOTICE Tester :") + text);
    }
    // A double-click on the offers row of the pack.
    void Request(int pack) { client->view.msgOffers.DoubleClickRow(Pack(pack).OfferRow); }
    BotEntry& Bot() { return client->tables.BotTable[BotIndex()]; }
    int BotIndex() { return FindBot(client->tables.BotTable, QStringLiteral("XDCC|Bot")); }
    PackEntry& Pack(int n) { return Bot().Packs.Edit(n); }
    // The eight cells of a queues-grid row.
    QStringList QueueRow(int row) {
        QStringList cells;
        for (int col = 0; col < 8; ++col) {
            cells << client->view.msgQueues.CellText(row, col);
        }
        return cells;
    }
    QString LastLog() { return client.LogMessages().last(); }
    void TestBody() override {}
    TestClient client;
};
