// Whichever step of a download's file or of its record fails, the download is not called done,
// the failure is said with its cause, the record reads back whole and the user's other files
// stay as they were.
#include <QFile>
#include <algorithm>
#include <memory>
#include <vector>

#include "support/JournaledSteps.h"
#include "transfers/DownloadRecord.h"
#include "transfers/TransferEndings.h"
#include "transfers/TransferFixture.h"
#include "transfers/UsersFiles.h"

namespace {

// A client whose folder holds a file of the user's and one it finished earlier, downloading
// big.bin in three blocks, its steps journaled from the offer on.
class FaultRun : public JournaledSteps, public TransferFixture {
public:
    explicit FaultRun(int failAt)
        : TransferFixture(TestClient::TransferSockets::Scripted, WriteMode::Inline, Steps()) {
        WriteFile("notes.txt", kUsersNotes);
        WriteFile("done.bin", kUsersFinishedFile);
        client->downloads.Began(
            {Folder() + "done.bin", "XDCC|Bot", "done.bin", kUsersFinishedFile.size(), false});
        client->downloads.Finished(Folder() + "done.bin");
        QObject::connect(&client->endings, &TransferEndings::TransferEnded,
                         [this](const TransferOutcome& outcome) { outcomes.push_back(outcome); });
        journal->Begin(failAt);
    }
    void Download() {
        const QByteArray data = Pattern(3000);
        Offer("big.bin", data.size());
        if (client.transferSockets.empty()) {
            return;
        }
        DataSocket().Open();
        for (qsizetype at = 0; at < data.size() && Taken(); at += 1000) {
            DataSocket().Receive(data.mid(at, 1000));
        }
        if (Taken()) {
            Finish();
        }
    }
    bool Arrived() const {
        return std::any_of(outcomes.begin(), outcomes.end(), [](const TransferOutcome& o) {
            return o.What == TransferOutcome::Kind::Arrived;
        });
    }
    QString Log() { return client.LogMessages().join('\n'); }
    // Checks what must hold after every run, failed or not.
    void ExpectTheUsersFilesAndTheRecordWhole() {
        EXPECT_EQ(ReadFile("notes.txt"), kUsersNotes);
        EXPECT_EQ(ReadFile("done.bin"), kUsersFinishedFile);
        const DownloadRecord reread(client->general.DataFolder, WriteMode::Inline, client->pools);
        // Read whole: itself, or where a failed rename left it missing, its last good copy.
        const QString error = reread.Error();
        EXPECT_TRUE(error.isEmpty() || error.endsWith(".bak is used")) << error.toStdString();
        const DownloadEntry* finished = reread.FindByPath(Folder() + "done.bin");
        ASSERT_NE(finished, nullptr) << "the finished file is still known";
        EXPECT_TRUE(finished->Finished);
    }

    std::vector<TransferOutcome> outcomes;
};

TEST(FaultsInTurn, EachFailedStepEndsTheDownloadWithItsCauseAndDamagesNothing) {
    QStringList steps;
    int total = 0;
    {
        FaultRun clean(-1);
        clean.Download();
        ASSERT_TRUE(clean.Arrived()) << clean.Log().toStdString();
        ASSERT_TRUE(clean.Log().contains("Successfully downloaded big.bin"));
        EXPECT_EQ(clean.ReadFile("big.bin"), TransferFixture::Pattern(3000));
        clean.ExpectTheUsersFilesAndTheRecordWhole();
        steps = clean.journal->Log();
        total = clean.journal->Taken();
    }
    // The file's own steps and the record's, at the download's start and at its end.
    for (const char* step : {"create big.bin", "pwrite big.bin at 2000", "fdatasync big.bin",
                             "close big.bin", "rename downloads.json.new to downloads.json"}) {
        EXPECT_TRUE(steps.contains(step)) << step << "\n" << steps.join('\n').toStdString();
    }
    EXPECT_EQ(steps.filter("rename downloads.json.new").size(), 2) << "begun, then finished";

    int failing = 0;
    for (int failAt = 0; failAt <= total; ++failAt) {
        FaultRun run(failAt);
        run.Download();
        if (run.journal->Failed().isEmpty()) {
            EXPECT_TRUE(run.Arrived()) << "past the last step that can fail";
            break;
        }
        ++failing;
        SCOPED_TRACE(run.journal->Failed().front().toStdString());
        const QString log = run.Log();
        EXPECT_FALSE(log.contains("Successfully downloaded")) << log.toStdString();
        EXPECT_FALSE(run.Arrived());
        ASSERT_EQ(run.outcomes.size(), 1u) << log.toStdString();
        const TransferOutcome& failed = run.outcomes.front();
        EXPECT_EQ(failed.What, TransferOutcome::Kind::Failed);
        EXPECT_TRUE(failed.Reason.endsWith(": Input/output error")) << failed.Reason.toStdString();
        EXPECT_TRUE(log.contains(failed.Reason)) << "said in the log too";
        EXPECT_FALSE(run.Taken()) << "the transfer has ended";
        run.ExpectTheUsersFilesAndTheRecordWhole();
    }
    EXPECT_EQ(failing, total) << "every step the clean run took that can fail, failed once";
}

}  // namespace
