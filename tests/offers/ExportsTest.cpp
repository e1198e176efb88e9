/*
 * Checks the text files that the client writes for its offers and its log. The name comes from the
 * clock down to the minute and is joined to the download folder; a name already taken gets a
 * "duplicate_N_of_" prefix, and the outcome goes to the log as saved or as failed with a reason.
 * The fixture fixes clock, locale and bot table, so names and contents can be compared exactly.
 * Some tests click the buttons of the preferences window, others call the exports directly.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <cerrno>
#include <cstring>

#include "support/TestClient.h"

namespace {

const QDateTime kTuesdayAfternoon(QDate(2026, 12, 15), QTime(13, 5, 9));

// The client with a known locale, the clock at a fixed minute, one responded bot with a gap in
// its packs and one silent bot; exports go through the preferences window's buttons.
class ExportsTest : public ::testing::Test {
protected:
    ExportsTest() {
        // The header holds day and month names, which depend on the locale. The default is shared
        // by the whole process, so the destructor puts the old one back for the tests that follow.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        client.clock.Set(kTuesdayAfternoon);
        client->general.Settings.path = client.downloadDir.path() + "/";
        AddBot("XDCC|Lab", true, {"lab-1KiB.bin", "", "  spaced name"});
        AddBot("Silent", false, {"never.bin"});
    }
    ~ExportsTest() override { QLocale::setDefault(previousLocale); }

    void AddBot(const QString& nick, bool responded, const QStringList& descriptions) {
        BotEntry& bot = client->tables.BotTable.Spare();
        bot.Nick = nick;
        bot.Responded = responded;
        for (const QString& description : descriptions) {
            PackEntry pack;
            pack.Description = description;
            bot.Packs.Append(pack);
        }
        client->tables.BotTable.CommitSpare();
    }
    QByteArray Read(const QString& name) const {
        QFile file(QDir(client.downloadDir.path()).filePath(name));
        // A file that is not there reads as "(missing)", which keeps it apart from one that exists
        // but is empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    QString LastLog() const {
        const QStringList messages = client.LogMessages();
        return messages.isEmpty() ? QString() : messages.last();
    }
    QStringList Files() const { return QDir(client.downloadDir.path()).entryList(QDir::Files); }

    // Takes the default locale while it is still the old one: members are initialised before the
    // constructor body replaces it.
    const QLocale previousLocale;
    TestClient client;
};

TEST_F(ExportsTest, SaveOffersWritesTheRespondedBotsPacksUnderAHeader) {
    client->prefsWindow.WriteOffersButtonClick();
    EXPECT_EQ(LastLog(), "Offers saved as Gleaner_Offers_261215_1305.txt");
    // The silent bot and the empty pack leave no line. Of the three blanks before "spaced name"
    // one separates the nick and two belong to the description, which is written untrimmed here.
    EXPECT_EQ(Read("Gleaner_Offers_261215_1305.txt"),
              "Gleaner Log Dump - Tuesday, Dec 15 2026 - 01:05:09 PM\r\n"
              "\r\n"
              "XDCC|Lab lab-1KiB.bin\r\n"
              "XDCC|Lab   spaced name\r\n");
}

TEST_F(ExportsTest, SaveLogWritesTheLogAsShownInUtf8) {
    client->log.AddToLog(QStringLiteral("Caf\u00e9 \u2014 joined"));
    // Taken before the click, because saving adds a line of its own to the log and the file must
    // hold the log without it.
    const QStringList shown = client->view.LogList.Items();
    ASSERT_FALSE(shown.isEmpty());
    client->prefsWindow.WriteLogButtonClick();
    EXPECT_EQ(LastLog(), "Log saved as Gleaner_Log_261215_1305.txt");
    const QString expected = "Gleaner Log Dump - Tuesday, Dec 15 2026 - 01:05:09 PM\r\n\r\n" +
                             shown.join("\r\n") + "\r\n";
    EXPECT_EQ(Read("Gleaner_Log_261215_1305.txt"), expected.toUtf8());
}

TEST_F(ExportsTest, NamesAndHeadersFollowTheClock) {
    struct Case {
        QDateTime now;
        QString name;
        QString header;
    };
    // The file name uses the 24-hour clock and padded fields, the header the 12-hour clock and an
    // unpadded day. Half past midnight is thus 0030 in one and 12:30:00 AM in the other, and noon
    // is 1200 and PM.
    const Case cases[] = {
        {QDateTime(QDate(2027, 1, 3), QTime(0, 30, 0)), "Gleaner_Log_270103_0030.txt",
         "Gleaner Log Dump - Sunday, Jan 3 2027 - 12:30:00 AM"},
        {QDateTime(QDate(2027, 1, 3), QTime(9, 7, 3)), "Gleaner_Log_270103_0907.txt",
         "Gleaner Log Dump - Sunday, Jan 3 2027 - 09:07:03 AM"},
        {QDateTime(QDate(2027, 1, 3), QTime(12, 0, 59)), "Gleaner_Log_270103_1200.txt",
         "Gleaner Log Dump - Sunday, Jan 3 2027 - 12:00:59 PM"},
    };
    for (const Case& c : cases) {
        client.clock.Set(c.now);
        client->exports.ExportLog();
        EXPECT_EQ(LastLog(), "Log saved as " + c.name);
        EXPECT_TRUE(Read(c.name).startsWith((c.header + "\r\n\r\n").toUtf8())) << c.name;
    }
}

TEST_F(ExportsTest, ExportsWithinOneMinuteTakeDuplicateNames) {
    // Names stop at the minute, so the exports at 13:05:09, 13:05:19 and 13:05:29 want the same
    // one. The clock then stands at 13:05:39, and a further minute leads to 1306 and a name still
    // free.
    for (int i = 0; i < 3; ++i) {
        client->exports.ExportOffers();
        client.clock.AdvanceMs(10000);
    }
    const QStringList logged = client.LogMessages().mid(client.LogMessages().size() - 3);
    EXPECT_EQ(logged,
              QStringList({"Offers saved as Gleaner_Offers_261215_1305.txt",
                           "Offers saved as duplicate_1_of_Gleaner_Offers_261215_1305.txt",
                           "Offers saved as duplicate_2_of_Gleaner_Offers_261215_1305.txt"}));
    EXPECT_TRUE(Read("Gleaner_Offers_261215_1305.txt").contains(" - 01:05:09 PM\r\n"))
        << "the first file is kept as it was";
    EXPECT_TRUE(Read("duplicate_2_of_Gleaner_Offers_261215_1305.txt").contains(" - 01:05:29 PM"));
    client.clock.AdvanceMs(60000);
    client->exports.ExportOffers();
    EXPECT_EQ(LastLog(), "Offers saved as Gleaner_Offers_261215_1306.txt");
}

TEST_F(ExportsTest, AFileThatCannotBeCreatedIsLoggedWithTheReasonAndNeverAsSaved) {
    QFile plainFile(QDir(client.downloadDir.path()).filePath("plain.txt"));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();
    struct Case {
        QString path;
        QString reason;
    };
    // The wording of system errors differs between platforms, so it is fetched by error number:
    // ENOENT for a folder that does not exist, ENOTDIR for a path that leads through a plain file.
    // An empty path gets a reason of the client's own.
    const Case cases[] = {
        {client.downloadDir.path() + "/missing/", QString::fromLocal8Bit(std::strerror(ENOENT))},
        {plainFile.fileName() + "/", QString::fromLocal8Bit(std::strerror(ENOTDIR))},
        {"", "no download folder is set"},
    };
    for (const Case& c : cases) {
        client->general.Settings.path = c.path;
        client->prefsWindow.WriteOffersButtonClick();
        client->prefsWindow.WriteLogButtonClick();
        const QStringList logged = client.LogMessages().mid(client.LogMessages().size() - 2);
        EXPECT_EQ(logged, QStringList({"Could not save Gleaner_Offers_261215_1305.txt: " + c.reason,
                                       "Could not save Gleaner_Log_261215_1305.txt: " + c.reason}))
            << c.path;
    }
    EXPECT_EQ(Files(), QStringList({"plain.txt"}));
    // A bare file name would be resolved against the working folder, so with the empty path that
    // is where a stray file would appear.
    EXPECT_FALSE(QFile::exists("Gleaner_Offers_261215_1305.txt"))
        << "nothing in the working folder";
}

TEST_F(ExportsTest, TheFileLandsInTheDownloadFolderAndFollowsNoLink) {
    QTemporaryDir outside;
    const QString planted =
        QDir(client.downloadDir.path()).filePath("Gleaner_Offers_261215_1305.txt");
    // The link's target does not exist. QFile::exists() reports such a link as missing, and a
    // plain open for writing would create the target outside the download folder, so the name must
    // count as taken although no file is behind it.
    ASSERT_TRUE(QFile::link(outside.filePath("target.txt"), planted));
    client->general.Settings.path = client.downloadDir.path();  // no final "/"
    client->exports.ExportOffers();
    EXPECT_EQ(LastLog(), "Offers saved as duplicate_1_of_Gleaner_Offers_261215_1305.txt");
    EXPECT_TRUE(
        Read("duplicate_1_of_Gleaner_Offers_261215_1305.txt").startsWith("Gleaner Log Dump"));
    EXPECT_FALSE(QFile::exists(outside.filePath("target.txt")));
}

}  // namespace
