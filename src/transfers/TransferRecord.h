#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

// One DCC receive. Sizes and positions are whole byte counts in 64 bits, so files above 4 GiB
// are read, written and shown exactly.
struct TransferRecord {
    QString Nick;
    // The local file's name inside the download folder.
    QString FileName;
    QString Address;
    std::int32_t Port = 0;
    // The announced size.
    qint64 FileSize = 0;
    QString SizeText;
    // Bytes of the file on disk: where the next block is written.
    qint64 Position = 0;
    // Bytes over the current connection only.
    qint64 ConnectionBytes = 0;
    bool InUse = false;
    // When the offer was taken, then when the connection was made; shown to the user.
    QDateTime StartTime;
    std::int32_t CPS = 0;
    // When the last block arrived, in milliseconds of the monotonic clock; 0 before any did. Not
    // reset between transfers.
    qint64 LastDataTime = 0;
    bool Resuming = false;
    std::int32_t BotIndex = 0;
    std::int16_t PackIndex = 0;
    QString PackName;
    std::int32_t QueueRow = 0;

    // Which of the transfers this slot has held: an answer meant for an earlier one acts on
    // nothing.
    quint64 Serial = 0;
    // The name as the bot offered it, which it knows the file by.
    QString OfferedName;
    // Passive DCC: the bot's token; empty when the client connects to the bot.
    QString Token;
    // The download folder the file goes to, with its final "/", as it was at the offer.
    QString Folder;
    // The file this transfer writes: the partial it resumes, from the offer on; the file it
    // created, from the connection on. Empty before.
    QString LocalPath;
    // The length of the partial asked to be resumed.
    qint64 ResumePosition = 0;
    // When the connection was made, in milliseconds of the monotonic clock: speeds count from it.
    qint64 StartMs = 0;
    // When every byte was written, in milliseconds of the monotonic clock: a bot reports its sends'
    // ends in this order.
    qint64 CompleteMs = 0;
    // Passive DCC: the address the transfer listens on, and the bot's, from which alone a
    // connection is taken; empty when the bot's address is unknown (any connection is then taken).
    QString ListenAddress;
    QString BotAddress;
    // Taken on the user's yes to an offer nobody asked for: no request of it is under way.
    bool Unrequested = false;
};
