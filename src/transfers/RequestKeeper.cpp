/*
 * Turns request and transfer events into changes to the kept requests. A pack's move keeps or ends
 * an entry by its number, while a transfer's end, a cancel or a refused offer ends entries by bot
 * and file name. The server, nick and user@host of a new entry are read from the live connection
 * and tables when the event comes.
 */
#include "transfers/RequestKeeper.h"

#include "offers/Tables.h"
#include "platform/TcpSocket.h"
#include "queues/QueueTable.h"
#include "queues/RequestStates.h"
#include "transfers/FileNames.h"
#include "transfers/KeptRequests.h"

RequestKeeper::RequestKeeper(KeptRequests& kept, const OfferTables& tables,
                             const TcpSocket& serverConnection)
    : kept_(kept), tables_(tables), serverConnection_(serverConnection) {}

QString RequestKeeper::Server() const {
    return serverConnection_.RemoteHost;
}

bool RequestKeeper::Expects(int b, const QString& offeredName) const {
    const BotEntry& bot = tables_.BotTable[b];
    const auto kept = [&](const QString& name) {
        return kept_.Find(Server(), bot.Nick, bot.UserHost, name) != nullptr;
    };
    // Entries are kept under the pack's description, which an offered name may match as sent or
    // only once sanitised.
    return kept(offeredName) || kept(SanitisedFileName(offeredName));
}

void RequestKeeper::OnRequestMoved(int b, int p) {
    const BotEntry& bot = tables_.BotTable[b];
    const PackEntry& pack = bot.Packs[p];
    if (PackRequestUnderWay(pack.Request)) {
        kept_.Keep({.Server = Server(),
                    .Bot = bot.Nick,
                    .UserHost = bot.UserHost,
                    .PackNumber = p,
                    .Name = pack.Description,
                    .Asked = {}});
        return;
    }
    // A file being received ends with its transfer.
    if (pack.Request.QueueStatus == QueueStatuses::ReceivingFile) {
        // Leaving the entry alone here lets EndTransfersRequest remove it by name later.
        return;
    }
    kept_.End(Server(), bot.Nick, p);
}

void RequestKeeper::OnTransferEnded(const TransferOutcome& outcome) {
    EndTransfersRequest(outcome.Record);
}

void RequestKeeper::OnTransferCancelled(const TransferRecord& record) {
    EndTransfersRequest(record);
}

// A transfer taken on a kept request has no pack of this connection: its request is named by the
// bot and the file.
void RequestKeeper::EndTransfersRequest(const TransferRecord& record) {
    kept_.EndNamed(Server(), record.Nick, record.OfferedName);
    // The offered name can differ from the pack's name the entry was kept under, so both are
    // ended.
    if (!record.PackName.isEmpty()) {
        kept_.EndNamed(Server(), record.Nick, record.PackName);
    }
}

void RequestKeeper::OnOfferRefused(const RefusedOffer& refused) {
    kept_.EndNamed(Server(), refused.Nick, refused.FileName);
}
