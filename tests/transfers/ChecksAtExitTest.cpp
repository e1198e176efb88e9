// The client going away while a received file is checked: the check is cancelled, so the program
// ends at once rather than after the whole file's hash.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include "support/LargeFiles.h"
#include "support/TestClient.h"
#include "transfers/TransferChecks.h"

namespace {

TEST(ChecksAtExit, TheClientGoesAwayPromptlyWhileAFileIsChecked) {
    TestClient client;
    TransferRecord done;
    done.FileName = done.OfferedName = QStringLiteral("large [1A2B3C4D].bin");
    done.LocalPath = client.downloadDir.filePath(done.FileName);
    ASSERT_TRUE(MakeSparseFile(done.LocalPath));
    bool whole = false;
    client->checks.Check(done, [&whole] { whole = true; });
    ASSERT_EQ(client->checks.Jobs().size(), 1u) << "hashed beside the event loop";
    // The hashing under way.
    QTest::qWait(100);

    QElapsedTimer gone;
    gone.start();
    client.client.reset();
    EXPECT_LT(gone.elapsed(), kPromptMs);
    QCoreApplication::processEvents();
    EXPECT_FALSE(whole) << "a check cancelled calls nothing done";
}

}  // namespace
