#pragma once

#include <QByteArray>
#include <QtGlobal>

// A KiB figure of this process from /proc/self/status ("VmRSS", "VmHWM"); -1 when it cannot be
// read.
qint64 ProcessStatusKiB(const QByteArray& field);

class QString;
// The descriptors this process holds open; on the file at the path only, when one is given.
int OpenDescriptors(const QString& path = {});
