#include "queues/QueueNotices.h"

// Queue tracking comes with the requesting work; until then the notices have no effect.
void QueueNotices::HandleQueueNotice(int, const QString&) {}
