/*
 * Reads the calling process's own figures from Linux's /proc: one numeric status field, or a count
 * of descriptors.
 */
#include "support/ProcessStatus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

qint64 ProcessStatusKiB(const QByteArray& field) {
    // Read whole: the kernel gives the file no size, so a QFile would seem at its end.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray start = field + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(start)) {
            // "VmRSS:   5120 kB" is cut to "5120 kB", whose first word gives 5120.
            return line.mid(start.size()).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

int OpenDescriptors(const QString& path) {
    // The kernel's links name resolved absolute paths, so a relative or symlinked path would never
    // match.
    const QString target = path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
    int open = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // Without System, sockets and pipes would be dropped as broken links.
    for (const QFileInfo& fd : fds.entryInfoList(QDir::AllEntries | QDir::System)) {
        open += target.isEmpty() || fd.symLinkTarget() == target ? 1 : 0;
    }
    return open;
}
