#pragma once

class QueueTable;
struct OfferTables;
struct RequestState;

// The two reports that a request's file has been sent whole.
enum class SendEnd {
    BotNotice,    // the bot's "Transfer Completed", which usually comes first
    OwnTransfer,  // our transfer of the file, once it is flushed whole
};

// "Transfer Completed" on the row of pack p of bot b, the one rule both reports feed. The first
// that finds the request still under way marks it completed, which frees the bot for the next
// request; the other then finds it ended and leaves it. The bot's notice counts only for a request
// it said it was sending, so that a notice of the pack before, once the next is asked for, leaves
// that one as it is; a bot that never said so leaves the request to our end, which counts for the
// request its transfer delivers (the caller finds that one; p 0 when there is none).
void CompleteSend(QueueTable& queueTable, const OfferTables& tables, int b, int p, SendEnd by);

// The request is completed on the bot's word alone so far: our own end of its transfer, still to
// come, may yet find the file failed.
bool CompletedByTheBot(const RequestState& request);
