/*
 * Writes byte counts as text, reads a volume's free space, and holds the state of the disk-space
 * warning, whose signals tell a window when to appear and go.
 */
#include "transfers/DiskSpace.h"

#include <QLocale>
#include <QStorageInfo>

QString FormatSize(qint64 bytes) {
    // Both thresholds are exclusive, so 1000000 still reads "1000 K". The K division drops the
    // remainder: 1999 reads "1 K".
    if (bytes > 1000000) {
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        return locale.toString(static_cast<double>(bytes) / 1000000.0, 'f', 2) +
               QStringLiteral(" MB");
    }
    if (bytes > 1000) {
        return QString::number(bytes / 1000) + QStringLiteral(" K");
    }
    return QString::number(bytes) + QStringLiteral(" Bytes");
}

qint64 GetFreeDiskSpace(const QString& path) {
    const QStorageInfo volume(path);
    // With 0 from here, DccOffers warns as soon as any bytes are outstanding.
    if (!volume.isValid() || !volume.isReady()) {
        return 0;
    }
    // All free bytes of the volume, not only those available to this user.
    return std::max<qint64>(0, volume.bytesFree());
}

void DiskSpaceWarning::Show(qint64 outstanding, qint64 freeSpace) {
    Label1.SetText(QStringLiteral("Total size of all files being downloaded: ") +
                   FormatSize(outstanding));
    Label2.SetText(QStringLiteral("Hard disk space available: ") + FormatSize(freeSpace));
    // Set before the signal, so a directly connected slot already finds Visible() true.
    visible_ = true;
    emit ShowRequested();
}

void DiskSpaceWarning::OKButtonClick() {
    visible_ = false;
    emit HideRequested();
}
