/*
 * Measures the free space of a volume and holds the state of the warning window, whose labels are
 * filled before the signal that asks for it to be shown.
 */
#include "transfers/DiskSpace.h"

#include <QStorageInfo>

#include "platform/NumberText.h"

qint64 GetFreeDiskSpace(const QString& path) {
    const QStorageInfo volume(path);
    // An unreadable volume and a full one both give 0, so a caller cannot tell them apart.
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
    visible_ = true;
    emit ShowRequested();
}

void DiskSpaceWarning::OKButtonClick() {
    visible_ = false;
    emit HideRequested();
}
