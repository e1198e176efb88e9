#pragma once

#include <QObject>
#include <QString>
#include <QVector>

#include "platform/ViewList.h"

// The download tab's drive and folder lists: the mounted volumes, and a folder tree of the
// chosen volume. Opening a folder in the tree makes it the download path.
class FolderLists : public QObject {
    Q_OBJECT
public:
    struct Volume {
        QString root;
        QString label;
    };

    // downloadPath is the working copy's field; homeFolder is where an unusable volume leads.
    FolderLists(QString& downloadPath, const QString& homeFolder);

    // DriveSelect's entries, one per volume.
    ViewList DriveSelect;
    int DriveIndex() const { return driveIndex_; }
    // The top of DirSelect's tree: the chosen volume's root.
    const QString& DirRoot() const { return dirRoot_; }
    // The folder open in DirSelect.
    const QString& DirFolder() const { return dirFolder_; }

    // Lists the mounted volumes the system reports.
    void ListVolumes();
    void SetVolumes(const QVector<Volume>& volumes);

    // The user chose a volume: its root opens, or the home folder when it cannot be opened.
    void DriveSelectChange(int index);
    // The user opened a folder in the tree.
    void DirSelectChange(const QString& folder);
    // The code points the lists at a folder; a folder that does not exist leaves the download
    // path as it is and opens the nearest folder above it.
    void ShowFolder(const QString& folder);

signals:
    void Changed();

private:
    int VolumeIndexOf(const QString& folder) const;
    void OpenFolder(const QString& folder, bool takeAsDownloadPath);

    QString& downloadPath_;
    QString homeFolder_;
    QVector<Volume> volumes_;
    int driveIndex_ = -1;
    QString dirRoot_;
    QString dirFolder_;
};
