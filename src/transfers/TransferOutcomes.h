#pragma once

#include <QString>

#include "transfers/TransferRecord.h"

// What became of a transfer, told to whoever follows it (the links, a view); the log's lines for
// people are written beside these by their owners, never read back.
struct TransferOutcome {
    enum class Kind {
        // The file is whole on the disk, and matched every sum known when it ended.
        Arrived,
        // It cannot go on: its file could not be written, the bot sent what it had not offered,
        // the partial changed.
        Failed,
        // No data came over the connection in time.
        TimedOut,
    };
    Kind What = Kind::Arrived;
    TransferRecord Record;
    // Why it did not arrive, for people; empty when it did.
    QString Reason;
};

// What the check of a received file found against a sum the bot or the name gave.
struct FileVerdict {
    enum class Kind { Verified, Mismatch, Unreadable };
    Kind What = Kind::Verified;
    TransferRecord Record;
    // "MD5" or "CRC32"; empty when the file could not be read.
    QString Sum;
    QString Expected;
    QString Received;
    // Why the file could not be read back.
    QString Error;
};

// The verdict as the log says it: "MD5 verified: NAME", "MD5 mismatch for NAME: expected ...,
// received ...", "Could not check NAME: reason".
QString VerdictText(const FileVerdict& verdict);

// A bot's offer that was not taken: nothing will arrive for it.
struct RefusedOffer {
    QString Nick;
    // The file's name as it would have been written.
    QString FileName;
    QString Reason;
};

// "Refused DCC offer of NAME from NICK: reason".
QString RefusedOfferText(const RefusedOffer& refused);

// Where a transfer's connection broke: "Connection lost at N of M bytes".
QString ConnectionLostText(const TransferRecord& record);
