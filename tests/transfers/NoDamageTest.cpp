// A download writes only to the file it created or to a partial it resumes on purpose: whatever
// the bot offers and whenever the user answers, the user's other files stay as they were.
#include <sys/resource.h>
#include <unistd.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <functional>
#include <ostream>

#include "transfers/DownloadRecord.h"
#include "transfers/LocalFiles.h"
#include "transfers/TransferFixture.h"
#include "transfers/TransferWindowActions.h"

namespace {

// Twelve bytes long, which is the 12 in the DCC ACCEPT lines below: a resume of this file starts
// at position 12.
const QByteArray kUsers = "user's bytes";

// A file of the user's, and what it must still hold at the end.
struct UsersFile {
    // Full path, reopened after the case has played. For a link or a second name it is the user's
    // own name for the file, not the offered one.
    QString path;
    // A case overrides this only when it replaces the file itself, as the one that leaves
    // "shorter" in its place.
    QByteArray bytes = kUsers;
};

// The case returns its file rather than checking it, so that TheUsersFileIsUnchanged makes the
// final check the same way for every row. Naming the parameter as class Damage& also declares that
// class here, ahead of its definition.
struct DamageCase {
    const char* name;
    // Prepares the folder, plays the bot and the user, and names the user's file.
    std::function<UsersFile(class Damage&)> play;
};

// Named in test listings by its case, not by its bytes.
void PrintTo(const DamageCase& damage, std::ostream* out) {
    *out << damage.name;
}

// Each case gets a fresh fixture through GetParam().play(*this), and so works through public
// members only. The plain tests further down use the same class under the name NoDamage and must
// not call GetParam, as they have no parameter.
class Damage : public TransferFixture, public ::testing::WithParamInterface<DamageCase> {
public:
    Damage() { client->general.Settings.dccresume = 1; }
    QString PathOf(const QString& name) { return Folder() + name; }
    // A download of that name this client began and finished before.
    void FinishedEarlier(const QString& name, qint64 size) {
        // Only the record is changed, no file is written. The size is the one the record holds and
        // may differ from the file's: the cases record 1024 for a file of 12 bytes.
        client->downloads.Began({PathOf(name), "XDCC|Bot", name, size, false});
        client->downloads.Finished(PathOf(name));
    }
    // Answers the question asked last and leaves it in the list. A question must have been asked
    // before, since back() of an empty list is undefined.
    void Answer(bool yes) { client.notifier.pendingAnswers.back()(yes); }
    // The bot's offer of x is not taken for a resume: no RESUME goes out, and its bytes arrive in
    // a duplicate beside the user's file.
    UsersFile ArrivesBesideTheUsersFile() {
        // The caller has put x and its record entry in place first; 1024 is the offered size that
        // the entry is judged against.
        Offer("x", 1024);
        EXPECT_TRUE(client.TakeSentOnceTheBucketEmpties().filter("RESUME").isEmpty());
        DataSocket().Open();
        DataSocket().Receive("new data");
        EXPECT_EQ(ReadFile("duplicate_1_of_x"), "new data");
        return UsersFile{PathOf("x")};
    }
    QTemporaryDir outside;
};

TEST_P(Damage, TheUsersFileIsUnchanged) {
    const UsersFile users = GetParam().play(*this);
    QFile file(users.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << users.path.toStdString();
    // Compares the whole contents, so bytes appended are caught as well as bytes overwritten.
    EXPECT_EQ(file.readAll(), users.bytes);
    // No case delivers all the bytes offered, so a success line anywhere in the log would be
    // false.
    EXPECT_FALSE(client.LogMessages().join('\n').contains("Successfully downloaded"));
}

const DamageCase kDamageCases[] = {
    {"AnOlderFileOfOursThatFinished",
     [](Damage& t) {
         // The file holds 12 bytes of a recorded 1024, so by its length it could pass for a
         // partial. Only the finished mark in the record says otherwise.
         t.WriteFile("x", kUsers);
         t.FinishedEarlier("x", 1024);
         t.Offer("x", 1024);
         EXPECT_TRUE(t.client.TakeSent().isEmpty()) << "no resume of a finished file";
         t.DataSocket().Open();
         t.DataSocket().Receive("new data");
         EXPECT_EQ(t.ReadFile("duplicate_1_of_x"), "new data");
         return UsersFile{t.PathOf("x")};
     }},
    {"ALinkToAFileElsewhere",
     [](Damage& t) {
         const QString target = t.outside.filePath("target");
         QFile file(target);
         EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(kUsers) > 0);
         // Closing flushes the buffered bytes, so the target is complete on the disk before the
         // download starts.
         file.close();
         EXPECT_TRUE(QFile::link(target, t.PathOf("x")));
         t.Offer("x", 1024);
         t.DataSocket().Open();
         t.DataSocket().Receive("new data");
         // The target is checked rather than the link, so a write that went through the link would
         // show.
         return UsersFile{target};
     }},
    {"AFileWithASecondName",
     [](Damage& t) {
         t.WriteFile("mine", kUsers);
         // A hard link: both names lead to the same file, so one byte written to x would change
         // mine too.
         EXPECT_EQ(::link(QFile::encodeName(t.PathOf("mine")).constData(),
                          QFile::encodeName(t.PathOf("x")).constData()),
                   0);
         t.Offer("x", 1024);
         EXPECT_TRUE(t.client.TakeSent().isEmpty());
         t.DataSocket().Open();
         t.DataSocket().Receive("new data");
         return UsersFile{t.PathOf("mine")};
     }},
    {"AFileAnotherTransferWrites",
     [](Damage& t) {
         t.Offer("x", 1024);
         t.DataSocket().Open();
         t.DataSocket().Receive(kUsers);
         // Same bot, name and size on another port, so the record's entry for x fits this offer.
         // What rules out a resume is that the first transfer, in slot 10, still writes the file.
         t.Offer("x", 1024, 5001);
         EXPECT_TRUE(t.client.TakeSent().isEmpty()) << "not resumed under the writer's hands";
         t.DataSocket().Open();
         t.DataSocket().Receive("second");
         EXPECT_EQ(t.Slot(11).Record().FileName, "duplicate_1_of_x");
         return UsersFile{t.PathOf("x")};
     }},
    {"AFileOfTheOfferedNameTheRecordDoesNotKnow",
     [](Damage& t) {
         t.WriteFile("x", kUsers);
         t.Offer("x", 1024);
         EXPECT_TRUE(t.client.TakeSentOnceTheBucketEmpties().filter("RESUME").isEmpty())
             << "the bot learns nothing of the user's file";
         EXPECT_FALSE(t.Slot().Record().Resuming);
         // An ACCEPT nobody asked for, at exactly the length of the user's file. Its position
         // looks right, so it must be ignored because no resume was requested.
         t.Ctcp("DCC ACCEPT x 5000 12");
         t.DataSocket().Open();
         t.DataSocket().Receive("new data");
         EXPECT_EQ(t.Slot().Record().FileName, "duplicate_1_of_x");
         EXPECT_EQ(t.ReadFile("duplicate_1_of_x"), "new data");
         return UsersFile{t.PathOf("x")};
     }},
    {"APartialTheRecordHoldsAsAnotherBots",
     [](Damage& t) {
         t.UnfinishedEarlier("x", kUsers, 1024, "Other|Bot");
         return t.ArrivesBesideTheUsersFile();
     }},
    {"APartialOfTheSameBotForAnotherSize",
     [](Damage& t) {
         // The recorded 2048 against the 1024 offered is the one thing that does not match.
         t.UnfinishedEarlier("x", kUsers, 2048);
         return t.ArrivesBesideTheUsersFile();
     }},
    {"CancelAndDeleteOfTheDuplicateOfAnUnknownFile",
     [](Damage& t) {
         t.WriteFile("thesis.odt", kUsers);
         t.Offer("thesis.odt", 1024);
         t.DataSocket().Open();
         t.DataSocket().Receive("new data");
         t.client->windowActions.CancelAndDeleteButtonClick(t.Slot().Ticket());
         t.Answer(true);
         EXPECT_EQ(t.LastLog(), "Cancelled and Deleted duplicate_1_of_thesis.odt");
         EXPECT_EQ(t.FolderEntries(), QStringList{"thesis.odt"}) << "only the file it made";
         return UsersFile{t.PathOf("thesis.odt")};
     }},
    {"AnAcceptAtAnotherPosition",
     [](Damage& t) {
         t.UnfinishedEarlier("x", kUsers, 1024);
         t.Offer("x", 1024);
         t.Ctcp("DCC ACCEPT x 5000 0");
         EXPECT_EQ(t.LastLog(), "Resume of x refused: XDCC|Bot accepted it at 0, not at 12");
         EXPECT_FALSE(t.Taken());
         EXPECT_TRUE(t.client.transferSockets.empty()) << "never connected";
         // The position is now the one asked for, but the transfer has already ended.
         t.Ctcp("DCC ACCEPT x 5000 12");
         EXPECT_TRUE(t.client.transferSockets.empty()) << "the refused resume stays refused";
         return UsersFile{t.PathOf("x")};
     }},
    {"APartialThatShrankBeforeTheAccept",
     [](Damage& t) {
         t.UnfinishedEarlier("x", kUsers, 1024);
         t.Offer("x", 1024);
         // The file goes from 12 bytes to 7 between the request and the answer. The bot accepts
         // the very position asked for, so only a new look at the file's length can show that
         // writing at 12 would leave a gap.
         QFile::remove(t.PathOf("x"));
         t.WriteFile("x", "shorter");
         t.Ctcp("DCC ACCEPT x 5000 12");
         t.DataSocket().Open();
         t.DataSocket().Receive("the rest");
         EXPECT_EQ(t.LastLog(), "Resume of x refused: its length has changed");
         EXPECT_FALSE(t.Taken());
         return UsersFile{t.PathOf("x"), "shorter"};
     }},
    {"CancelAndDeleteBeforeTheConnection",
     [](Damage& t) {
         t.WriteFile("thesis.odt", kUsers);
         t.Offer("thesis.odt", kUsers.size());
         t.client->windowActions.CancelAndDeleteButtonClick(t.Slot().Ticket());
         t.Answer(true);
         // Without "and Deleted", unlike the case above where the transfer had created a
         // duplicate: before the connection there is no file of its own to delete.
         EXPECT_EQ(t.LastLog(), "Cancelled thesis.odt");
         EXPECT_FALSE(t.Taken());
         return UsersFile{t.PathOf("thesis.odt")};
     }},
    {"CancelAndDeleteOfAnOfferThatNeverConnected",
     [](Damage& t) {
         t.WriteFile("thesis.odt", kUsers);
         t.Offer("thesis.odt", kUsers.size());
         t.DataSocket().Fail(TcpSocket::kConnectionRefused, "Connection refused");
         t.client->windowActions.CancelAndDeleteButtonClick(t.Slot().Ticket());
         t.Answer(true);
         EXPECT_FALSE(t.Taken());
         return UsersFile{t.PathOf("thesis.odt")};
     }},
    {"CancelAndDeleteAnsweredAfterTheSlotWasReused",
     [](Damage& t) {
         t.Offer("a.bin", 1024);
         t.DataSocket().Open();
         t.DataSocket().Receive("partial");
         t.client->windowActions.CancelAndDeleteButtonClick(t.Slot().Ticket());
         // Ends the transfer while the question about deleting it is still open, which frees slot
         // 10 for the next offer. The ticket, unlike the slot number, tells the two transfers
         // apart.
         t.client->windowActions.CancelButtonClick(t.Slot().Ticket());
         t.WriteFile("thesis.odt", kUsers);
         t.Offer("thesis.odt", 1024, 5001);
         EXPECT_EQ(t.Slot().Record().FileName, "thesis.odt") << "slot 10 again";
         t.Answer(true);
         EXPECT_TRUE(t.Taken()) << "the answer was for the transfer before";
         EXPECT_EQ(t.ReadFile("a.bin"), "partial");
         return UsersFile{t.PathOf("thesis.odt")};
     }},
};

// GoogleTest accepts only letters, digits and underscores in these names, and each must be unique,
// so a new case needs such a name.
INSTANTIATE_TEST_SUITE_P(Rows, Damage, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

using NoDamage = Damage;

// A download that had to take another name is the one continued, whatever the old file of the
// offered name is.
TEST_F(NoDamage, TheRenamedPartialIsResumedAndTheOlderFileLeftAlone) {
    client->general.Settings.autoresume = 1;
    WriteFile("x", kUsers);
    FinishedEarlier("x", 1024);
    const QByteArray data = Pattern(1024);
    Offer("x", 1024);
    DataSocket().Open();
    ASSERT_EQ(Slot().Record().FileName, "duplicate_1_of_x");
    // The connection breaks at 600 of 1024 bytes, which makes 600 the position to ask for below.
    DataSocket().Receive(data.left(600));
    DataSocket().PeerClose();
    Slot().CPSTimerTick();
    client->autoResume.tmrAutoResumeTick(Slot());
    // Drops what was sent so far, so that the comparison below sees the resume request alone.
    client.TakeSent();

    Offer("x", 1024, 5001);
    EXPECT_EQ(LastLog(), "Requesting resume of duplicate_1_of_x");
    // The literal is split after \x01 because D and C are hex digits and would otherwise be read
    // as part of the escape.
    EXPECT_EQ(client.TakeSent(), QStringList{"PRIVMSG XDCC|Bot :\x01"
                                             "DCC RESUME x 5001 600\x01"})
        << "the bot knows the file by its offered name";
    Ctcp("DCC ACCEPT x 5001 600");
    DataSocket().Open();
    DataSocket().Receive(data.mid(600));
    Finish();
    EXPECT_TRUE(LastLog().startsWith("Successfully downloaded duplicate_1_of_x at "));
    EXPECT_EQ(ReadFile("duplicate_1_of_x"), data);
    EXPECT_EQ(ReadFile("x"), kUsers);
}

// The record lives in the data folder: a client started again after being killed finds the
// partial it was writing, and a finished file is never resumed.
TEST_F(NoDamage, TheRecordOutlivesTheClient) {
    Offer("x", 1024);
    DataSocket().Open();
    DataSocket().Receive(Pattern(600));
    Offer("y", 10, 5001);
    DataSocket().Open();
    DataSocket().Receive(Pattern(10));
    Finish(11);

    // Read from the folder while the client still lives and has closed nothing, so whatever is
    // found here had already reached the disk, as after a kill.
    const DownloadRecord reread(client->general.DataFolder, WriteMode::Inline, client->pools);
    ASSERT_EQ(reread.Entries().size(), 2u);
    // The nick is in lower case on purpose: the bot is found whatever the case of its name.
    const DownloadEntry* unfinished = reread.FindUnfinished("xdcc|bot", "x", 1024);
    ASSERT_NE(unfinished, nullptr);
    EXPECT_EQ(unfinished->LocalPath, PathOf("x"));
    EXPECT_EQ(reread.FindUnfinished("XDCC|Bot", "y", 10), nullptr);
    ASSERT_NE(reread.FindByPath(PathOf("y")), nullptr);
    EXPECT_TRUE(reread.FindByPath(PathOf("y"))->Finished);

    // As the client started again sees it, with no transfer of its own under way.
    client->windowActions.StopTransfer(Slot(10));
    const DownloadRecord renamed(client->general.DataFolder, WriteMode::Inline, client->pools);
    const auto resumable =
        FindResumable({Folder(), "x", "XDCC|Bot", "x", 1024}, renamed, client->transfers);
    ASSERT_TRUE(resumable.has_value());
    EXPECT_EQ(resumable->Length, 600);
    EXPECT_FALSE(FindResumable({Folder(), "y", "XDCC|Bot", "y", 20}, renamed, client->transfers))
        << "a finished file is not the partial of a larger one";
}

// Run in a child process whose files may not grow past 1000 bytes, as on a full disk.
bool ReceivePastTheLimit(std::string* why) {
    TransferFixture t;
    // By default this signal kills the process at the limit. Ignored, it lets the write fail with
    // an error that the transfer can report.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is lowered, and it holds for every file the process writes. The first
    // 600 bytes fit; the second 600 would end at 1200, so they cross it.
    limit.rlim_cur = 1000;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        *why = "setrlimit failed";
        return false;
    }
    t.Offer("big.bin", 4096);
    t.DataSocket().Open();
    t.DataSocket().Receive(TransferFixture::Pattern(600));
    t.DataSocket().Receive(TransferFixture::Pattern(600));
    const QString log = t.client.LogMessages().join('\n');
    const QByteArray acks = t.DataSocket().sent.toHex(' ');
    *why = log.toStdString() + "\nacks: " + acks.toStdString();
    // The acknowledgements are running totals in four bytes, high byte first: 0x258 is 600 and
    // 0x4b0 is 1200. Only the first 600 bytes of the file are compared, as part of the second
    // block may have been written up to the limit.
    return t.LastLog() == "Error writing big.bin: File too large" &&
           // Each read is acknowledged as it is taken, before its write: the second too.
           !log.contains("Successfully downloaded") && acks == "00 00 02 58 00 00 04 b0" &&
           !t.Taken() && t.ReadFile("big.bin").left(600) == TransferFixture::Pattern(600) &&
           t.client->downloads.FindUnfinished("XDCC|Bot", "big.bin", 4096) != nullptr;
}

// The limit and the ignored signal last as long as their process, so the work is done in a child.
// The threadsafe style starts the test program anew for it instead of going on from a bare fork.
// The child leaves through _Exit, with no destructors run, and its log reaches the parent on
// stderr.
TEST(FullDisk, AShortWriteEndsTheTransferAndNothingIsCalledDone) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::string why;
            const bool ok = ReceivePastTheLimit(&why);
            std::fprintf(stderr, "%s\n%s\n", why.c_str(), ok ? "as it should" : "WRONG");
            std::fflush(stderr);
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "as it should");
}

}  // namespace
