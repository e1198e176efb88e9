// "Resume from a file...": a partial brought from elsewhere is continued only when the user
// names it for a pack, and only after the checks every partial passes.
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "transfers/ChosenPartials.h"
#include "transfers/DownloadRecord.h"
#include "transfers/TransferFixture.h"
#include "transfers/TransferWindowActions.h"

namespace {

class ChosenPartial : public TransferFixture {
public:
    // A file of the user's outside the download folder.
    QString Elsewhere(const QString& name, const QByteArray& bytes) {
        const QString path = elsewhere.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    bool Choose(const QString& path) {
        return client->chosenPartials.ResumeFromFile(Pack(1).QueueRow, path);
    }
    QStringList Resumes() { return client.TakeSentOnceTheBucketEmpties().filter("RESUME"); }
    QTemporaryDir elsewhere;
};

TEST_F(ChosenPartial, TheChosenFileIsContinuedByThePacksNextOffer) {
    const QByteArray data = Pattern(1024);
    const QString path = Elsewhere("old copy.bin", data.left(600));
    ASSERT_TRUE(Choose(path));
    EXPECT_EQ(LastLog(), "The next offer of one.bin from XDCC|Bot resumes " + path);
    EXPECT_EQ(client->chosenPartials.ChosenFor("xdcc|bot", 1), path);

    // The explicit choice needs no resume setting.
    ASSERT_EQ(client->general.Settings.dccresume, 0);
    Offer("file.zip", 1024);
    EXPECT_EQ(Resumes(), QStringList{"PRIVMSG XDCC|Bot :\x01"
                                     "DCC RESUME file.zip 5000 600\x01"});
    EXPECT_TRUE(client->chosenPartials.ChosenFor("XDCC|Bot", 1).isEmpty()) << "used up";
    Ctcp("DCC ACCEPT file.zip 5000 600");
    DataSocket().Open();
    DataSocket().Receive(data.mid(600));
    Finish();
    EXPECT_TRUE(LastLog().startsWith("Successfully downloaded old copy.bin at "));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), data);
    EXPECT_TRUE(FolderEntries().isEmpty()) << "nothing written in the download folder";
}

// Each file a partial may not be is refused when it is chosen, and its pack's offer then
// begins a new file.
TEST_F(ChosenPartial, AFileNoPartialMayBeIsRefusedWhenChosen) {
    const struct {
        const char* name;
        std::function<QString(ChosenPartial&)> make;
        QString reason;
    } cases[] = {
        {"missing", [](ChosenPartial& t) { return t.elsewhere.filePath("missing"); },
         "there is no such file"},
        {"a folder", [](ChosenPartial& t) { return t.elsewhere.path(); },
         "it is not a regular file"},
        {"a link",
         [](ChosenPartial& t) {
             const QString target = t.Elsewhere("target", "user's");
             const QString link = t.elsewhere.filePath("link");
             EXPECT_TRUE(QFile::link(target, link));
             return link;
         },
         "it is a link"},
        {"a second name",
         [](ChosenPartial& t) {
             const QString first = t.Elsewhere("first", "user's");
             const QString second = t.elsewhere.filePath("second");
             EXPECT_EQ(::link(QFile::encodeName(first).constData(),
                              QFile::encodeName(second).constData()),
                       0);
             return second;
         },
         "it has a second name"},
        {"a finished download",
         [](ChosenPartial& t) {
             t.WriteFile("done.bin", "all of it");
             t.client->downloads.Began({t.Folder() + "done.bin", "XDCC|Bot", "done.bin", 9, false});
             t.client->downloads.Finished(t.Folder() + "done.bin");
             return t.Folder() + "done.bin";
         },
         "it is a finished download"},
        {"another bot's partial",
         [](ChosenPartial& t) {
             t.UnfinishedEarlier("theirs.bin", "part", 1024, "Other|Bot");
             return t.Folder() + "theirs.bin";
         },
         "it is the partial of a download from Other|Bot"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.make(*this);
        EXPECT_FALSE(Choose(path));
        EXPECT_EQ(LastLog(), "Resume from " + path + " refused: " + c.reason);
        EXPECT_TRUE(client->chosenPartials.ChosenFor("XDCC|Bot", 1).isEmpty());
    }
    Offer("file.zip", 1024);
    EXPECT_TRUE(Resumes().isEmpty());
    EXPECT_FALSE(Slot().Record().Resuming);
}

TEST_F(ChosenPartial, ARowWithoutARequestTakesNoChoice) {
    const QString path = Elsewhere("part.bin", "part");
    for (const int row : {0, 999}) {
        EXPECT_FALSE(client->chosenPartials.ResumeFromFile(row, path));
        EXPECT_EQ(LastLog(), "Error finding queue entry");
    }
    EXPECT_TRUE(client->chosenPartials.ChosenFor("XDCC|Bot", 1).isEmpty());
}

// The file may change between the choice and the offer: it is checked again then, and the
// offer of a file it cannot continue begins a new one, the choice used up.
TEST_F(ChosenPartial, TheChosenFileIsCheckedAgainAtTheOffer) {
    const QString path = Elsewhere("part.bin", Pattern(600));
    ASSERT_TRUE(Choose(path));
    Elsewhere("part.bin", Pattern(1024));
    Offer("file.zip", 1024);
    EXPECT_EQ(client.LogMessages().filter("Resume from").value(0),
              "Resume from " + path + " refused: it is as long as the offer or longer");
    EXPECT_TRUE(Resumes().isEmpty());
    DataSocket().Open();
    DataSocket().Receive("new");
    EXPECT_EQ(ReadFile("file.zip"), "new");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), Pattern(1024));
    EXPECT_TRUE(client->chosenPartials.ChosenFor("XDCC|Bot", 1).isEmpty());
}

// The choice is the bot's pack's: another bot's offer meanwhile does not take it.
TEST_F(ChosenPartial, AnotherBotsOfferLeavesTheChoice) {
    const QString path = Elsewhere("part.bin", Pattern(600));
    ASSERT_TRUE(Choose(path));
    EXPECT_TRUE(client->chosenPartials.Take("Other|Bot", 1, 1024) == std::nullopt);
    EXPECT_EQ(client->chosenPartials.ChosenFor("XDCC|Bot", 1), path);
    EXPECT_TRUE(client->chosenPartials.Take("XDCC|Bot", 2, 1024) == std::nullopt);
    EXPECT_EQ(client->chosenPartials.ChosenFor("XDCC|Bot", 1), path);
}

// Cancel and Delete never deletes the user's file, even one the user chose to continue.
TEST_F(ChosenPartial, CancelAndDeleteKeepsTheChosenFile) {
    const QString path = Elsewhere("part.bin", Pattern(600));
    ASSERT_TRUE(Choose(path));
    Offer("file.zip", 1024);
    Ctcp("DCC ACCEPT file.zip 5000 600");
    DataSocket().Open();
    DataSocket().Receive("more");
    client->windowActions.CancelAndDeleteButtonClick(Slot().Ticket());
    client.notifier.pendingAnswers.back()(true);
    EXPECT_EQ(LastLog(), "Cancelled part.bin; the file you chose to resume is kept");
    EXPECT_FALSE(Taken());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), Pattern(600) + "more");
}

}  // namespace
