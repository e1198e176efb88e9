/*
 * Builds the values that tell the queue table what to change in a pack's request after an event.
 * No table is touched here: a function returns a RequestMove, and an optional it leaves unset
 * keeps the stored field as it was, so a field left out matters as much as one set. Helpers in the
 * unnamed namespace cover the shared patterns; many of the moves start from one of them and then
 * override single fields, so the later assignment wins.
 */
#include "queues/RequestMoves.h"

#include "offers/PackTable.h"
#include "queues/RequestStates.h"

namespace RequestMoves {

namespace {

// Queued For and Remaining of a pack the bot is sending.
const QString kNoTime = QStringLiteral("0 hr 0 min");

// Status, Queued For and Remaining all showing the same text.
RequestMove AllThree(const QString& text) {
    // Queued, the place, the length and the slot stay unset here; callers add those they need.
    RequestMove move;
    move.QueueStatus = text;
    move.QueuedFor = text;
    move.Remaining = text;
    return move;
}

// Queued For, Remaining and the place stay unset, so the request keeps the last values it had for
// them.
RequestMove NoLongerUnderWay(const QString& status) {
    RequestMove move;
    move.Queued = false;
    move.QueueStatus = status;
    return move;
}

// The bot ended the request for good: the slot of the automatic requester is freed too.
RequestMove EndedByBot(const QString& status) {
    RequestMove move = NoLongerUnderWay(status);
    move.FreesSlot = true;
    return move;
}

// Writes kNoQueuePlace over the old numbers, where an unset optional would let them stand. The
// move is taken by value, so this can wrap another builder's result.
RequestMove WithoutPlace(RequestMove move) {
    move.QueuePlace = kNoQueuePlace;
    move.QueueLength = kNoQueuePlace;
    return move;
}

}  // namespace

RequestMove Sent(int freeSlots) {
    RequestMove move = AllThree(QueueStatuses::Unknown);
    move.Queued = true;
    move.QueuePlace = kNoQueuePlace;
    // With 2 free slots the length becomes 0; with 0 free slots it is kNoQueuePlace, like the
    // place.
    move.QueueLength = freeSlots > 0 ? 0 : kNoQueuePlace;
    return move;
}

RequestMove ShownAsQueuedLocally() {
    RequestMove move = AllThree(QueueStatuses::Unknown);
    move.QueueStatus = QueueStatuses::LocallyQueued;
    return move;
}

// Unlike ShownAsQueuedLocally, this also clears Queued and the place.
RequestMove QueuedLocally() {
    RequestMove move = WithoutPlace(ShownAsQueuedLocally());
    move.Queued = false;
    return move;
}

RequestMove AskedAgain() {
    RequestMove move;
    move.Queued = true;
    move.Row = RequestMove::RowWrite::Nothing;
    return move;
}

RequestMove AutoResuming(int freeSlots) {
    RequestMove move = Sent(freeSlots);
    move.QueueStatus = QueueStatuses::AutoResuming;
    return move;
}

// The one number serves as both place and length, so place 7 is stored as 7 of 7.
RequestMove QueuedOnBot(std::int16_t place) {
    RequestMove move;
    move.QueueStatus = QueueStatuses::QueuedOnBot;
    move.QueuePlace = place;
    move.QueueLength = place;
    move.FreesSlot = true;
    return move;
}

// An argument without a value passes through as "leave this field alone", and the status is never
// changed.
RequestMove Waiting(std::optional<std::int16_t> place, std::optional<std::int16_t> length,
                    std::optional<QString> queuedFor, std::optional<QString> remaining) {
    RequestMove move;
    move.QueuePlace = place;
    move.QueueLength = length;
    move.QueuedFor = std::move(queuedFor);
    move.Remaining = std::move(remaining);
    return move;
}

RequestMove AlreadyQueued() {
    RequestMove move;
    move.QueueStatus = QueueStatuses::AlreadyQueued;
    move.FreesSlot = true;
    return move;
}

RequestMove QueueFull(std::optional<std::int16_t> length) {
    RequestMove move;
    move.Queued = true;
    move.QueueStatus = QueueStatuses::QueueFull;
    // A missing length keeps the stored one, while the place is cleared in either case.
    move.QueueLength = length;
    move.QueuePlace = kNoQueuePlace;
    return move;
}

RequestMove Receiving() {
    RequestMove move = AllThree(kNoTime);
    // Replaces the time text AllThree put in the status. CompleteSend looks for this very status
    // before it accepts the bot's notice.
    move.QueueStatus = QueueStatuses::ReceivingFile;
    move.QueuePlace = 0;
    move.QueueLength = 0;
    move.FreesSlot = true;
    return move;
}

RequestMove Completed() {
    return NoLongerUnderWay(QueueStatuses::TransferCompleted);
}

RequestMove ConnectionLost() {
    return NoLongerUnderWay(QueueStatuses::ConnectionLost);
}

// A speed of "12.3" gives the status "< 12.3", which RequestEndedWithoutFile recognises by its
// prefix.
RequestMove UnderMinSpeed(const QString& speed) {
    return EndedByBot(QueueStatuses::BelowSpeedPrefix + speed);
}

RequestMove TimedOut() {
    return WithoutPlace(NoLongerUnderWay(QueueStatuses::Timeout));
}

RequestMove NotInAQueue() {
    return NoLongerUnderWay(QueueStatuses::Cancelled);
}

RequestMove RemovedByBot() {
    RequestMove move = WithoutPlace(AllThree(QueueStatuses::Removed));
    move.Queued = false;
    return move;
}

RequestMove Misconfigured() {
    RequestMove move = WithoutPlace(AllThree(QueueStatuses::Unknown));
    move.Queued = false;
    move.QueueStatus = QueueStatuses::Misconfigured;
    move.FreesSlot = true;
    return move;
}

RequestMove RefusedByBot(const QString& said) {
    return EndedByBot(QueueStatuses::Refused(said));
}

RequestMove OfferNotTaken() {
    return EndedByBot(QueueStatuses::Failed);
}

RequestMove EndedAfterCancel() {
    RequestMove move;
    move.Queued = false;
    move.Row = RequestMove::RowWrite::Nothing;
    return move;
}

RequestMove TimedOutAfterCancel() {
    return WithoutPlace(EndedAfterCancel());
}

RequestMove RemoveRequested() {
    RequestMove move = AllThree(QueueStatuses::Unknown);
    move.QueueStatus = QueueStatuses::RemoveRequested;
    return move;
}

// When wasUnderWay is false, Queued stays unset rather than being written as false.
RequestMove CancelledBeforeSending(bool wasUnderWay) {
    RequestMove move = AllThree(QueueStatuses::Cancelled);
    if (wasUnderWay) {
        move.Queued = false;  // the bot is free for the next request
    }
    move.FreesSlot = true;
    return move;
}

RequestMove TransferCancelled() {
    RequestMove move = WithoutPlace(AllThree(QueueStatuses::Cancelled));
    move.FreesSlot = true;
    return move;
}

RequestMove TransferEnded(const QString& status) {
    RequestMove move = AllThree(status);
    move.Row = RequestMove::RowWrite::StatusCells;
    move.FreesSlot = true;
    return move;
}

RequestMove FileChecked(const QString& status) {
    RequestMove move;
    move.QueueStatus = status;
    return move;
}

}  // namespace RequestMoves
