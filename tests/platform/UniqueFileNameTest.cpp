#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "platform/UniqueFileName.h"
#include "support/QtPrinters.h"

namespace {

TEST(UniqueFileName, CountsDuplicatesWithoutRegardToCase) {
    QTemporaryDir dir;
    // Ends in a slash here, while the next test passes the folder without one; both must work.
    const QString folder = dir.path() + "/";
    const auto touch = [&dir](const QString& name) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    EXPECT_EQ(MakeUniqueFileName(folder, "file.zip"), "file.zip");
    touch("FILE.ZIP");
    EXPECT_EQ(MakeUniqueFileName(folder, "file.zip"), "duplicate_1_of_file.zip");
    touch("duplicate_1_of_file.zip");
    EXPECT_EQ(MakeUniqueFileName(folder, "file.zip"), "duplicate_2_of_file.zip");
}

TEST(UniqueFileName, FoldersAndDanglingLinksTakeTheirNamesToo) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.txt"));
    // The link's target does not exist, so a check that follows links would take this name for
    // free.
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dir.filePath("duplicate_1_of_taken.txt")));
    EXPECT_EQ(MakeUniqueFileName(dir.path(), "taken.txt"), "duplicate_2_of_taken.txt");
}

// The prefix is added before the name is shortened: a name of the longest length gets a
// duplicate that fits too, keeping its prefix and its extension.
TEST(UniqueFileName, ADuplicateOfALongNameIsShortenedToFit) {
    QTemporaryDir dir;
    const auto touch = [&dir](const QString& name) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.size();
    };
    const struct {
        QString name;
        QString extension;
    } cases[] = {
        {QString(251, QLatin1Char('n')) + ".bin", ".bin"},
        {QString(255, QLatin1Char('n')), ""},
        // Two bytes a character: shortened without splitting one.
        {QString(124, QChar(0x00E9)) + ".txt", ".txt"},
        // Four bytes a character, each two halves in the text.
        {QString::fromUcs4(std::u32string(62, U'\U0001F3B5').c_str(), 62) + ".mp3", ".mp3"},
    };
    for (const auto& [name, extension] : cases) {
        ASSERT_LE(name.toUtf8().size(), kLongestFileNameBytes);
        touch(name);
        for (int n = 1; n <= 2; ++n) {
            const QString unique = MakeUniqueFileName(dir.path(), name);
            const QString prefix = QStringLiteral("duplicate_%1_of_").arg(n);
            EXPECT_TRUE(unique.startsWith(prefix)) << unique;
            EXPECT_TRUE(unique.endsWith(extension)) << unique;
            EXPECT_LE(unique.toUtf8().size(), kLongestFileNameBytes) << unique;
            EXPECT_GE(unique.toUtf8().size(), kLongestFileNameBytes - 3) << unique;
            EXPECT_EQ(QString::fromUtf8(unique.toUtf8()), unique) << "no character split";
            touch(unique);
        }
    }
}

TEST(UniqueFileName, ShortenedFileNameKeepsWhatFitsAndTheExtension) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"short.bin", "short.bin"},
        {QString(255, QLatin1Char('a')), QString(255, QLatin1Char('a'))},
        {QString(256, QLatin1Char('a')), QString(255, QLatin1Char('a'))},
        {QString(300, QLatin1Char('a')) + ".tar", QString(251, QLatin1Char('a')) + ".tar"},
        // An extension of more than half the length is no extension worth keeping.
        {"a." + QString(200, QLatin1Char('e')), "a." + QString(200, QLatin1Char('e'))},
        {"a." + QString(300, QLatin1Char('e')), "a." + QString(253, QLatin1Char('e'))},
    };
    for (const auto& [name, shortened] : cases) {
        EXPECT_EQ(ShortenedFileName(name), shortened) << name.size();
    }
}

}  // namespace
