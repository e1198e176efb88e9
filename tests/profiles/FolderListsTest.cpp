/*
 * Tests how the drive list, the folder list and the download path move together in FolderLists.
 * Choosing a drive or folder changes the path, and showing a folder changes it only if that folder
 * exists.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "profiles/FolderLists.h"
#include "support/QtPrinters.h"

// The drive and folder lists over two made-up volumes: a real folder and one that cannot be
// opened.
class FolderListsTest : public ::testing::Test {
protected:
    // The lists change the fixture's own downloadPath, so the tests read the result there. It and
    // the folders are declared before lists, which needs them when it is built.
    FolderListsTest() : lists(downloadPath, home.path()) {
        volume.mkpath("sub");
        lists.SetVolumes({{volume.path(), "data"}, {volume.path() + "-gone", ""}});
    }
    QTemporaryDir volumeDir;
    QDir volume{volumeDir.path()};
    QTemporaryDir home;
    QString downloadPath = "/kept/";
    FolderLists lists;
};

TEST_F(FolderListsTest, ChoosingAVolumeOpensItsRootAsTheDownloadFolder) {
    // The label is added in brackets, and left out when it is empty.
    EXPECT_EQ(lists.DriveSelect.Items(),
              (QStringList{volume.path() + " [data]", volume.path() + "-gone"}));
    lists.DriveSelectChange(0);
    EXPECT_EQ(lists.DirRoot(), volume.path());
    EXPECT_EQ(downloadPath, volume.path() + "/");

    lists.DirSelectChange(volume.filePath("sub"));
    EXPECT_EQ(lists.DirFolder(), volume.filePath("sub"));
    EXPECT_EQ(downloadPath, volume.filePath("sub") + "/");
    EXPECT_EQ(lists.DriveIndex(), 0);
}

TEST_F(FolderListsTest, VolumeThatCannotBeOpenedFallsBackToHome) {
    lists.DriveSelectChange(1);
    EXPECT_EQ(lists.DirFolder(), home.path());
    EXPECT_EQ(downloadPath, home.path() + "/");
}

TEST_F(FolderListsTest, ShowingAMissingFolderKeepsTheDownloadPath) {
    // The list climbs to the nearest folder that exists, from sub/gone/deeper to sub, but the
    // saved path must not follow it.
    lists.ShowFolder(volume.filePath("sub/gone/deeper/"));
    EXPECT_EQ(lists.DirFolder(), volume.filePath("sub"));
    EXPECT_EQ(lists.DriveIndex(), 0);
    EXPECT_EQ(downloadPath, "/kept/");

    lists.ShowFolder(volume.filePath("sub") + "/");
    EXPECT_EQ(downloadPath, volume.filePath("sub") + "/");
}
