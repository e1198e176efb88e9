#include "support/ProcessStatus.h"

#include <QFile>

qint64 ProcessStatusKiB(const QByteArray& field) {
    // Read whole: the kernel gives the file no size, so a QFile would seem at its end.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray start = field + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(start)) {
            return line.mid(start.size()).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}
