#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "queues/RequestStates.h"

// One move of a pack's request: the fields of its request state it sets (the others stay as they
// are), how its queues-grid row is written then, and whether the automatic requester's slot of
// the pack is freed. The queue table applies it (QueueTable::Apply); its status is one of
// QueueStatuses, or a bot's "< speed".
struct RequestMove {
    enum class RowWrite {
        WholeRow,     // the eight cells, while queues are tracked
        StatusCells,  // Status, Queued For and Remaining, whatever the tracking setting
        Nothing,
    };
    std::optional<bool> Queued;
    std::optional<QString> QueueStatus;
    std::optional<QString> QueuedFor;
    std::optional<QString> Remaining;
    std::optional<std::int16_t> QueuePlace;
    std::optional<std::int16_t> QueueLength;
    RowWrite Row = RowWrite::WholeRow;
    bool FreesSlot = false;
};

// The moves, named for what happened to the request.
namespace RequestMoves {
// Asked of the bot: with a free slot it has no queue to wait in.
RequestMove Sent(int freeSlots);
// Kept here until the bot is free.
RequestMove QueuedLocally();
// Asked again by the automatic requester; its row is written by what follows.
RequestMove AskedAgain();
// A pack asked again that never had a row of its own is shown as the local request it is.
RequestMove ShownAsQueuedLocally();
// Asked again after its transfer broke off.
RequestMove AutoResuming(int freeSlots);
// The bot's notices.
RequestMove QueuedOnBot(std::int16_t place);
RequestMove Waiting(std::optional<std::int16_t> place, std::optional<std::int16_t> length,
                    std::optional<QString> queuedFor, std::optional<QString> remaining);
RequestMove AlreadyQueued();
RequestMove QueueFull(std::optional<std::int16_t> length);
RequestMove Receiving();
RequestMove Completed();
RequestMove ConnectionLost();
RequestMove UnderMinSpeed(const QString& speed);
RequestMove TimedOut();
RequestMove NotInAQueue();
RequestMove RemovedByBot();
RequestMove Misconfigured();
// The bot refused the request ("Invalid Pack Number", "denied"): its row shows what the bot said
// ("Refused: ..."), and the bot is free for the next.
RequestMove RefusedByBot(const QString& said);
// The bot's offer for the request was not taken (its address, the folder): the bot is free for
// the next.
RequestMove OfferNotTaken();
// The bot's end of a request the user had already cancelled: no longer under way, the row kept.
RequestMove EndedAfterCancel();
RequestMove TimedOutAfterCancel();
// The user's double-click on the row.
RequestMove RemoveRequested();
RequestMove CancelledBeforeSending(bool wasUnderWay);
// The user's Cancel in the transfer window.
RequestMove TransferCancelled();
// The transfer ended as the status says (failed, non-starter, ...).
RequestMove TransferEnded(const QString& status);
// The received file's check gave this status.
RequestMove FileChecked(const QString& status);
}  // namespace RequestMoves
