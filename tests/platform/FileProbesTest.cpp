#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/FileProbes.h"

TEST(FileProbes, AnswerFalseAnd999InsteadOfFailing) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("profile.ini"));
    QFile made(file);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    QDir(dir.path()).mkdir(QStringLiteral("folder.ini"));

    struct Case {
        QString path;
        bool exists;
        bool hasAttributes;
    };
    const Case cases[] = {
        {file, true, true},
        {dir.filePath(QStringLiteral("folder.ini")), false, true},
        {dir.filePath(QStringLiteral("missing.ini")), false, false},
        {QString(), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileExists(c.path), c.exists) << c.path.toStdString();
        EXPECT_EQ(ReadFileAttributes(c.path) != kNoFileAttributes, c.hasAttributes)
            << c.path.toStdString();
    }
}
