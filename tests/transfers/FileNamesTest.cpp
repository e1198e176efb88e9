/*
 * Checks how a name offered by another client becomes a file name and then a path in the download
 * folder, and how sizes and free space are reported. SanitisedFileName rewrites an offered name,
 * while PathInsideFolder refuses one that would lead elsewhere by returning an empty string, so
 * the two guard the same step in different ways. The name tests are tables of input and expected
 * text, and a failed row prints its input. The folder tests work on real temporary directories,
 * because links and free space need a file system.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/NumberText.h"
#include "support/QtPrinters.h"
#include "transfers/DiskSpace.h"
#include "transfers/FileNames.h"

namespace {

TEST(FileNames, StripFilePathKeepsWhatFollowsTheLastColonOrBackslash) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"C:\\temp\\a.zip", "a.zip"},
        {"dir\\sub:name.txt", "name.txt"},
        {"plain.txt", "plain.txt"},
        {"ends\\", ""},
    };
    for (const auto& [text, stripped] : cases) {
        EXPECT_EQ(StripFilePath(text), stripped) << text;
    }
}

TEST(FileNames, OfferedNamesAreSanitisedAndMadeSafe) {
    const QString longStem(300, QLatin1Char('n'));
    // A leading dot or dash becomes "_", trailing dots and spaces go, and a name with nothing left
    // is "_". In "../../.bashrc" only the first dot and the slashes change, giving
    // "_._.._.bashrc".
    const std::vector<std::pair<QString, QString>> cases = {
        {"C:\\temp\\a*b?.zip", "a_b_.zip"},
        {"x/y|z.txt", "x_y_z.txt"},
        {"a:b", "a:b"},
        {"q<u>o\"te", "q_u_o_te"},
        {"/etc/passwd", "_etc_passwd"},
        {"../../.bashrc", "_._.._.bashrc"},
        {"..\\..\\x", "_._.._x"},
        {".bashrc", "_bashrc"},
        {"-rf", "_rf"},
        {"movie.mkv.", "movie.mkv"},
        {"trailing . . ", "trailing"},
        {"...", "_"},
        {"..", "_"},
        {".", "_"},
        {"", "_"},
        {QStringLiteral("bell\x07tab\tnul") + QChar(0) + "end", "bell_tab_nul_end"},
        {"line\r\nbreak", "line__break"},
        // Format characters: a right-to-left override shows "exe.txt" for this name.
        {QStringLiteral("invoice\u202Etxt.exe"), "invoice_txt.exe"},
        {QStringLiteral("a\u200Bb\u200Dc\uFEFFd"), "a_b_c_d"},
        {QStringLiteral("iso\u2066late\u2069d"), "iso_late_d"},
        {QStringLiteral("soft\u00ADhyphen"), "soft_hyphen"},
        // A format character outside the first plane is one "_", not two.
        {QStringLiteral("tag\U000E0041.bin"), "tag_.bin"},
        // Other characters outside the first plane stay as they are.
        {QStringLiteral("music\U0001F3B5.mp3"), QStringLiteral("music\U0001F3B5.mp3")},
        {QStringLiteral("caf\u00E9 \u65E5\u672C.txt"),
         QStringLiteral("caf\u00E9 \u65E5\u672C.txt")},
    };
    for (const auto& [offered, stored] : cases) {
        EXPECT_EQ(SanitisedFileName(offered), stored) << offered;
    }
    // The stem gives way, not the extension: 304 bytes come down to 251 of "n" plus ".bin".
    const QString shortened = SanitisedFileName(longStem + ".bin");
    EXPECT_EQ(shortened.toUtf8().size(), 255);
    EXPECT_TRUE(shortened.endsWith("n.bin")) << shortened;
    // Here 251 bytes remain for the stem, which is odd, so 125 whole two-byte characters fit and
    // the name ends at 254 bytes; hence a bound, not an equality.
    const QString wide = SanitisedFileName(QString(200, QChar(0x00E9)) + ".txt");
    EXPECT_LE(wide.toUtf8().size(), 255) << "two bytes a character, never split";
    EXPECT_TRUE(wide.endsWith(".txt"));
}

class FolderTest : public ::testing::Test {
protected:
    QString Folder() { return dir.path() + "/"; }
    QTemporaryDir dir;
};

TEST_F(FolderTest, PathInsideFolderRefusesNamesAndLinksThatLeadOut) {
    QTemporaryDir outside;
    // The link's target is never created, so a dangling link must be refused too.
    ASSERT_TRUE(QFile::link(outside.filePath("target"), dir.filePath("link.bin")));
    // With "sub" present, "sub/file.bin" is refused for its separator, not for a missing folder.
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    EXPECT_EQ(PathInsideFolder(Folder(), "file.bin"), dir.filePath("file.bin"));
    for (const QString name : {"link.bin", "sub/file.bin", "../file.bin", "..", ".", ""}) {
        EXPECT_EQ(PathInsideFolder(Folder(), name), "") << name;
    }
}

// Qt reads a path that starts with ':' as one of its resources: such a name, which a bot may
// offer, is still a file of the folder, never one of the current folder.
TEST_F(FolderTest, PathInsideFolderKeepsNamesThatStartWithAColonInTheFolder) {
    const struct {
        QString name;
        QString path;  // empty: refused
    } cases[] = {
        {":pack.bin", dir.path() + "/:pack.bin"},
        {":", dir.path() + "/:"},
        {"::", dir.path() + "/::"},
        {":..", dir.path() + "/:.."},
        {"a:b", dir.path() + "/a:b"},
        {":/x", ""},
    };
    for (const auto& [name, path] : cases) {
        EXPECT_EQ(PathInsideFolder(Folder(), name), path) << name.toStdString();
    }
}

TEST(DiskSpace, FormatSizeUsesDecimalThresholds) {
    // The limits are exclusive: 1000 is still bytes and 1001 is "1 K". K drops the fraction, so
    // 1999 is "1 K", and MB is the largest unit.
    const std::vector<std::pair<qint64, QString>> cases = {
        {0, "0 Bytes"},      {1000, "1000 Bytes"}, {1001, "1 K"},        {1999, "1 K"},
        {1000000, "1000 K"}, {1000001, "1.00 MB"}, {1500000, "1.50 MB"}, {5000000000, "5000.00 MB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(FormatSize(bytes), text) << bytes;
    }
}

TEST(DiskSpace, AFolderThatCannotBeQueriedHasNoFreeSpace) {
    QTemporaryDir dir;
    EXPECT_GT(GetFreeDiskSpace(dir.path() + "/"), 0);
    // The parent exists, so 0 also shows that its free space is not reported instead.
    EXPECT_EQ(GetFreeDiskSpace(dir.path() + "/missing/deeper/"), 0);
}

}  // namespace
