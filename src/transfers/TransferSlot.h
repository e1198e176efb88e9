#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

// One DCC receive. Sizes and positions are whole byte counts in 64 bits, so files above 4 GiB
// are read, written and shown exactly.
struct TransferSlot {
    QString Nick;
    // The local file's name inside the download folder.
    QString FileName;
    QString Address;
    std::int32_t Port = 0;
    // The announced size; an announced 0 is stored as 1.
    qint64 FileSize = 0;
    QString SizeText;
    // Bytes of the file on disk: where the next block is written.
    qint64 Position = 0;
    // Bytes over the current connection only.
    qint64 ConnectionBytes = 0;
    bool InUse = false;
    QDateTime StartTime;
    std::int32_t CPS = 0;
    // Not reset between transfers.
    QDateTime LastDataTime;
    bool Resuming = false;
    std::int32_t BotIndex = 0;
    std::int16_t PackIndex = 0;
    QString PackName;
    std::int32_t QueueRow = 0;
};
