#include "queues/QueueFixture.h"
#include "queues/RequestMoves.h"
#include "queues/SendCompletion.h"

namespace {

class SendCompletionTest : public QueueFixture {
protected:
    // Pack 1's request taken through the moves, from a fresh request on.
    void Reach(const std::vector<RequestMove>& moves) {
        client->queueTable.Apply(BotIndex(), 1, RequestMoves::Sent(1));
        for (const RequestMove& move : moves) {
            client->queueTable.Apply(BotIndex(), 1, move);
        }
    }
    QString RowStatus() { return QueueRow(Pack(1).QueueRow)[3]; }
};

// Either report completes a request still under way, the bot's only one it said it was
// sending; a request that has ended meanwhile stays as it is.
TEST_F(SendCompletionTest, EachReportCompletesOnlyARequestItMayEnd) {
    struct Case {
        const char* name;
        std::vector<RequestMove> moves;
        SendEnd by;
        QString status;
        bool underWay;
    };
    const RequestMove receiving = RequestMoves::Receiving();
    const RequestMove lost = RequestMoves::ConnectionLost();
    const QString completed = QueueStatuses::TransferCompleted;
    const Case cases[] = {
        {"the bot's notice of a send", {receiving}, SendEnd::BotNotice, completed, false},
        {"the bot's notice, never sending", {}, SendEnd::BotNotice, "Unknown", true},
        {"the bot's notice, queued",
         {RequestMoves::QueuedOnBot(2)},
         SendEnd::BotNotice,
         "Queued on Bot",
         true},
        {"the bot's notice, ended",
         {receiving, lost},
         SendEnd::BotNotice,
         "Connection Lost",
         false},
        {"our end of a send", {receiving}, SendEnd::OwnTransfer, completed, false},
        {"our end, the bot never sending", {}, SendEnd::OwnTransfer, completed, false},
        {"our end, ended", {receiving, lost}, SendEnd::OwnTransfer, "Connection Lost", false},
    };
    for (const Case& c : cases) {
        Reach(c.moves);
        CompleteSend(client->queueTable, client->tables, BotIndex(), 1, c.by);
        EXPECT_EQ(Pack(1).Request.QueueStatus, c.status) << c.name;
        EXPECT_EQ(RowStatus(), c.status) << c.name;
        EXPECT_EQ(Pack(1).Request.Queued, c.underWay) << c.name;
    }
}

// Completed by the bot's word alone: what our end of the transfer may still contradict.
TEST_F(SendCompletionTest, OnlyAnEndedCompletionIsTheBotsWord) {
    Reach({RequestMoves::Receiving()});
    EXPECT_FALSE(CompletedByTheBot(Pack(1).Request)) << "under way";
    CompleteSend(client->queueTable, client->tables, BotIndex(), 1, SendEnd::BotNotice);
    EXPECT_TRUE(CompletedByTheBot(Pack(1).Request));
    Reach({RequestMoves::Receiving(), RequestMoves::ConnectionLost()});
    EXPECT_FALSE(CompletedByTheBot(Pack(1).Request)) << "ended otherwise";
}

// No request to complete: nothing is written.
TEST_F(SendCompletionTest, NoPackCompletesNothing) {
    Reach({RequestMoves::Receiving()});
    CompleteSend(client->queueTable, client->tables, BotIndex(), 0, SendEnd::OwnTransfer);
    EXPECT_EQ(Pack(1).Request.QueueStatus, QueueStatuses::ReceivingFile);
    EXPECT_TRUE(Pack(1).Request.Queued);
}

}  // namespace
