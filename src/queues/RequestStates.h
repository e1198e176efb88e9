#pragma once

#include <QString>

// The states of a pack's request, as its queues-grid row shows them in the Status cell. A bot's
// minimum-speed ending is shown as "< " and the speed it gave, which no fixed text covers.
namespace QueueStatuses {
inline const QString Unknown = QStringLiteral("Unknown");
inline const QString LocallyQueued = QStringLiteral("Locally Queued");
inline const QString QueuedOnBot = QStringLiteral("Queued on Bot");
inline const QString AlreadyQueued = QStringLiteral("Already Queued");
inline const QString QueueFull = QStringLiteral("Queue Full");
inline const QString ReceivingFile = QStringLiteral("Receiving File");
inline const QString TransferCompleted = QStringLiteral("Transfer Completed");
inline const QString ConnectionLost = QStringLiteral("Connection Lost");
inline const QString Timeout = QStringLiteral("Timeout");
inline const QString Removed = QStringLiteral("Removed");
inline const QString Misconfigured = QStringLiteral("Misconfigured");
inline const QString Cancelled = QStringLiteral("Cancelled");
inline const QString RemoveRequested = QStringLiteral("Remove Requested");
inline const QString NonStarter = QStringLiteral("Non-Starter");
inline const QString AutoResuming = QStringLiteral("Auto-Resuming");
// The transfer could not go on: its file could not be written, or the bot sent what it had not
// offered.
inline const QString Failed = QStringLiteral("Failed");
// The received file is whole but its sum is not the one the bot or the name gave.
inline const QString CorruptMd5 = QStringLiteral("Corrupt (MD5 mismatch)");
inline const QString CorruptCrc32 = QStringLiteral("Corrupt (CRC32 mismatch)");
// The bot ended the request for a speed below its least: the speed follows.
inline const QString BelowSpeedPrefix = QStringLiteral("< ");
// The bot refused the request: its own words follow.
inline const QString RefusedPrefix = QStringLiteral("Refused: ");
QString Refused(const QString& said);
}  // namespace QueueStatuses

// The request is over without a sound file: it was lost, timed out, removed, refused, cancelled
// or dropped below the bot's minimum speed, or its file arrived with the wrong sum. Nothing more
// comes of it unless it is asked again.
bool RequestEndedWithoutFile(const QString& status);
