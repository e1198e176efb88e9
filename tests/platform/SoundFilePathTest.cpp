/*
 * Checks that SoundFilePath prefers a sound in the user's data folder and otherwise finds the
 * shipped one. The choice is made for each file by itself.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/SoundPlayer.h"
#include "support/QtPrinters.h"

TEST(SoundFilePath, TheDataFoldersOwnFileComesBeforeTheShippedOne) {
    QTemporaryDir data;
    // The data folder is still empty here, so each name must lead to a shipped file outside it.
    for (const char* name : {"newbot.wav", "finish.wav", "error.wav"}) {
        const QString shipped = SoundFilePath(data.path(), QString::fromLatin1(name));
        EXPECT_TRUE(QFileInfo(shipped).isFile()) << shipped;
        EXPECT_FALSE(shipped.startsWith(data.path())) << shipped;
    }
    QFile own(data.filePath(QStringLiteral("finish.wav")));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.close();
    EXPECT_EQ(SoundFilePath(data.path(), QStringLiteral("finish.wav")), own.fileName());
    EXPECT_NE(SoundFilePath(data.path(), QStringLiteral("error.wav")), data.filePath("error.wav"));
}
