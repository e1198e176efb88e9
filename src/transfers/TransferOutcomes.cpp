/*
 * Builds one-line English texts from the plain structs handed in: the verdict on a checked file,
 * an offer that was refused, and the byte position at which a connection broke. The functions hold
 * no state and change nothing.
 */
#include "transfers/TransferOutcomes.h"

QString VerdictText(const FileVerdict& verdict) {
    const QString& name = verdict.Record.FileName;
    switch (verdict.What) {
        case FileVerdict::Kind::Verified:
            return verdict.Sum + QStringLiteral(" verified: ") + name;
        case FileVerdict::Kind::Mismatch:
            return verdict.Sum + QStringLiteral(" mismatch for ") + name +
                   QStringLiteral(": expected ") + verdict.Expected +
                   QStringLiteral(", received ") + verdict.Received;
        case FileVerdict::Kind::Unreadable:
            // Leaves the switch for the return below it, which uses Error instead of Sum, as Sum
            // is empty when the file could not be read.
            break;
    }
    return QStringLiteral("Could not check ") + name + QStringLiteral(": ") + verdict.Error;
}

QString RefusedOfferText(const RefusedOffer& refused) {
    return QStringLiteral("Refused DCC offer of ") + refused.FileName + QStringLiteral(" from ") +
           refused.Nick + QStringLiteral(": ") + refused.Reason;
}

QString ConnectionLostText(const TransferRecord& record) {
    return QStringLiteral("Connection lost at ") + QString::number(record.Position) +
           QStringLiteral(" of ") + QString::number(record.FileSize) + QStringLiteral(" bytes");
}
