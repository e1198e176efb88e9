/*
 * Builds the refusal status and sorts out the statuses that end a request without a good file.
 */
#include "queues/RequestStates.h"

#include <QStringList>

QString QueueStatuses::Refused(const QString& said) {
    return RefusedPrefix + said;
}

bool RequestEndedWithoutFile(const QString& status) {
    using namespace QueueStatuses;
    static const QStringList ending = {ConnectionLost, Timeout,    Removed,
                                       Misconfigured,  Cancelled,  NonStarter,
                                       Failed,         CorruptMd5, CorruptCrc32};
    // The prefixes need their own tests because varying text follows them.
    return ending.contains(status) || status.startsWith(BelowSpeedPrefix) ||
           status.startsWith(RefusedPrefix);
}
