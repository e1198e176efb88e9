#pragma once

#include <QByteArray>
#include <QtGlobal>

// A KiB figure of this process from /proc/self/status ("VmRSS", "VmHWM"); -1 when it cannot be
// read.
qint64 ProcessStatusKiB(const QByteArray& field);
