/*
 * Keeps a volume list and a folder tree in step with a download path that belongs to the caller
 * and is held by reference. Choosing a volume, opening a folder and ShowFolder all end in
 * OpenFolder, which finds the volume, sets the tree's root and emits Changed. Volumes have to be
 * listed before a folder is shown, because the root is looked up among them.
 */
#include "profiles/FolderLists.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>

#include "platform/FileProbes.h"

namespace {

bool CanOpen(const QString& folder) {
    const QFileInfo info(folder);
    return info.isDir() && info.isReadable() && info.isExecutable();
}

// The added "/" keeps siblings apart: "/mnt/data2" is not within "/mnt/data". The root "/" is
// tested by itself, since adding a slash would give "//".
bool IsWithin(const QString& folder, const QString& root) {
    return root == QLatin1String("/") || folder == root ||
           folder.startsWith(root + QLatin1Char('/'));
}

QString NearestExistingFolder(QString folder) {
    // With only "/data" present, "/data/a/b" climbs to "/data/a" and stops at "/data".
    while (!QFileInfo(folder).isDir() && folder != QLatin1String("/") && !folder.isEmpty()) {
        folder = QFileInfo(folder).path();
    }
    return folder.isEmpty() ? QStringLiteral("/") : folder;
}

}  // namespace

FolderLists::FolderLists(QString& downloadPath, const QString& homeFolder)
    : downloadPath_(downloadPath), homeFolder_(QDir::cleanPath(homeFolder)) {}

void FolderLists::ListVolumes() {
    QVector<Volume> volumes;
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        if (storage.isValid() && storage.isReady()) {
            volumes.append({storage.rootPath(), storage.name()});
        }
    }
    std::sort(volumes.begin(), volumes.end(),
              [](const Volume& a, const Volume& b) { return a.root < b.root; });
    SetVolumes(volumes);
}

void FolderLists::SetVolumes(const QVector<Volume>& volumes) {
    volumes_.clear();
    QStringList entries;
    for (const Volume& volume : volumes) {
        volumes_.append({QDir::cleanPath(volume.root), volume.label});
        entries << (volume.label.isEmpty() ? volumes_.last().root
                                           : volumes_.last().root + QStringLiteral(" [") +
                                                 volume.label + QLatin1Char(']'));
    }
    DriveSelect.setStringList(entries);
    driveIndex_ = dirFolder_.isEmpty() ? -1 : VolumeIndexOf(dirFolder_);
    emit Changed();
}

int FolderLists::VolumeIndexOf(const QString& folder) const {
    int best = -1;
    for (int i = 0; i < volumes_.size(); ++i) {
        const QString& root = volumes_[i].root;
        // The longest root wins: with "/" and "/home" mounted, "/home/x" matches both and belongs
        // to "/home".
        if (IsWithin(folder, root) && (best < 0 || root.size() > volumes_[best].root.size())) {
            best = i;
        }
    }
    return best;
}

void FolderLists::DriveSelectChange(int index) {
    if (index < 0 || index >= volumes_.size()) {
        return;
    }
    const QString& root = volumes_[index].root;
    // Falling back to the home folder also makes that the download path.
    OpenFolder(CanOpen(root) ? root : homeFolder_, true);
}

void FolderLists::DirSelectChange(const QString& folder) {
    OpenFolder(QDir::cleanPath(folder), true);
}

void FolderLists::ShowFolder(const QString& folder) {
    const QString cleaned = QDir::cleanPath(folder);
    if (CanOpen(cleaned)) {
        OpenFolder(cleaned, true);
        return;
    }
    // The path survives while its volume is not mounted. A folder that exists but cannot be read
    // is itself shown, because the climb tests existence alone.
    OpenFolder(NearestExistingFolder(cleaned), false);
}

void FolderLists::OpenFolder(const QString& folder, bool takeAsDownloadPath) {
    driveIndex_ = VolumeIndexOf(folder);
    dirRoot_ = driveIndex_ < 0 ? QStringLiteral("/") : volumes_[driveIndex_].root;
    dirFolder_ = folder;
    if (takeAsDownloadPath) {
        downloadPath_ = WithFinalSlash(folder);
    }
    emit Changed();
}
