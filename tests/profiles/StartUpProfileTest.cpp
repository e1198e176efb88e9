/*
 * Runs the client's start-up on real files in a temporary folder and checks which profile is
 * loaded, what lastini.txt names afterwards and which modes the written files get. A test lays out
 * files with Put, calls Start and inspects the client it returns. A further Start in the same test
 * builds a new client on the same folder, so files from the pass before are still there and the
 * loops rewrite or remove those that matter. Tests that need another data folder must change home
 * before Start.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include "client/Client.h"
#include "platform/Clock.h"
#include "platform/FileProbes.h"
#include "profiles/TextLineFiles.h"
#include "support/QtPrinters.h"
#include "support/RecordingNotifier.h"
#include "support/RecordingSoundPlayer.h"
#include "support/TestEnvironment.h"

// Start-up on a data folder prepared beforehand, as a returning user's would be.
class StartUpProfileTest : public ::testing::Test {
protected:
    // Replaces a file of the same name. A failed assertion returns from Put only: the test is
    // marked as failed but carries on.
    void Put(const QString& name, const QByteArray& bytes) {
        QFile file(home + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray Marker() {
        QFile file(home + "/lastini.txt");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }
    // The fixture owns the client, so the reference is valid only until the next Start or until
    // client is reset.
    Client& Start() {
        // The previous client goes once the next one is built, and its environment after it.
        auto next = std::make_unique<TestEnvironment>(
            clock, notifier, sounds,
            TestEnvironment::Options{.dataFolder = home, .downloadFolder = downloadDir.path()});
        client = std::make_unique<Client>(next->Build());
        environment = std::move(next);
        client->StartUp();
        return *client;
    }
    // Must stay above home, whose initialiser asks it for the path; members are initialised in the
    // order they are declared.
    QTemporaryDir dataDir;
    // The data folder; tests that need files beside it use a folder inside dataDir.
    QString home = dataDir.path();
    QTemporaryDir downloadDir;
    ManualClock clock;
    RecordingNotifier notifier;
    RecordingSoundPlayer sounds;
    // Members are destroyed in reverse order: first the client, then the environment it was built
    // from, then the clock, notifier and sounds that were handed to the environment.
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<Client> client;
};

TEST_F(StartUpProfileTest, WithoutMarkerTheDefaultProfileIsWrittenAndLoaded) {
    // The file exists already but no marker names it. The nickname expected below is "Nickname"
    // and not "Overwritten", so start-up has to write the default profile afresh.
    Put("Default EFNet.ini", "nick=Overwritten\r\n");
    Client& c = Start();
    EXPECT_EQ(Marker(), "Default EFNet.ini\r\n");
    EXPECT_EQ(c.general.CurrentIniFile, "Default EFNet.ini");
    EXPECT_EQ(c.prefs.Nickname, "Nickname");
    EXPECT_EQ(c.general.Settings.server, "irc.efnet.org");
    EXPECT_EQ(c.general.Settings.ChannelNames.size(), 4);
    EXPECT_EQ(c.general.ChannelBotTexts, (QStringList{"dcc", "dcc", "dcc", "dcc"}));
    // The folder was given without a slash at its end; the setting carries one.
    EXPECT_EQ(c.general.Settings.path, downloadDir.path() + "/");
    EXPECT_EQ(c.prefsWindow.IniCombo.Items(), QStringList{"Default EFNet.ini"});
    EXPECT_EQ(c.prefsWindow.IniComboIndex(), 0);
    EXPECT_EQ(c.view.Caption.Text(), "Gleaner v2.0.0 - Default EFNet");
}

TEST_F(StartUpProfileTest, MarkerFindsItsProfileInAnyLetterCase) {
    struct Case {
        QByteArray marker;
        QString loaded;  // the nickname start-up ends with; empty: nothing loaded
    };
    // The first three markers must lead to Mine.ini despite letter case, quotes with text after a
    // comma, or blanks around the name. An empty marker is not the same as a missing one: it loads
    // nothing, while a missing one brings in the default profile.
    const Case cases[] = {
        {"mine.INI\r\n", "Mine"},
        {"\"Mine.ini\",extra\r\n", "Mine"},
        {"  Mine.ini  \r\n", "Mine"},
        {"other.ini\r\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marker.constData());
        Put("Mine.ini", "nick=Mine\r\nchannel=#m\r\n");
        Put("lastini.txt", c.marker);
        Client& started = Start();
        EXPECT_EQ(started.prefs.Nickname, c.loaded);
        EXPECT_EQ(started.general.Settings.nick, c.loaded);
        EXPECT_EQ(started.view.Caption.Text(),
                  c.loaded.isEmpty() ? "Gleaner v2.0.0" : "Gleaner v2.0.0 - Mine");
        // CurrentIniFile takes the spelling of the file on disk, so the marker "mine.INI" ends as
        // "Mine.ini". Comparing two truth values covers the cases that load nothing as well.
        EXPECT_EQ(started.general.CurrentIniFile == "Mine.ini", !c.loaded.isEmpty());
    }
}

TEST_F(StartUpProfileTest, ExactSpellingWinsOverAnotherCase) {
    // Needs a file system that tells letter case apart; elsewhere the second Put would overwrite
    // the first file.
    Put("A.ini", "nick=Upper\r\n");
    Put("a.ini", "nick=Lower\r\n");
    // Both spellings are tried, so simply taking the first match in the folder would fail for one
    // of them.
    for (const QByteArray name : {"a.ini", "A.ini"}) {
        Put("lastini.txt", name + "\r\n");
        Client& c = Start();
        EXPECT_EQ(c.general.CurrentIniFile, name);
        EXPECT_EQ(c.prefs.Nickname, name == "a.ini" ? "Lower" : "Upper");
        EXPECT_EQ(Marker(), name + "\r\n");
    }
}

TEST_F(StartUpProfileTest, MarkerNamingAnythingButAPlainProfileNameLoadsNothing) {
    // One level down, so that "../victim.ini" names a file still inside the temporary folder.
    home = dataDir.filePath("home");
    ASSERT_TRUE(QDir().mkpath(home + "/sub"));
    const QString victim = dataDir.filePath("victim.ini");
    const QByteArray victimBytes = "nick=Victim\r\n";
    const QByteArray markers[] = {
        "../victim.ini\r\n", "lastini.txt\r\n", "sub/x.ini\r\n", "..\r\n", ".\r\n", "\"\"\r\n"};
    for (const QByteArray& marker : markers) {
        SCOPED_TRACE(marker.constData());
        // The save at the end of each pass creates this file, so it is removed to start every
        // marker from the same state.
        QFile::remove(home + "/Default EFNet.ini");
        Put("sub/x.ini", "nick=Sub\r\n");
        {
            // The inner block closes the file, and so flushes it, before the client starts.
            QFile file(victim);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(victimBytes);
        }
        Put("lastini.txt", marker);
        Client& c = Start();
        EXPECT_TRUE(c.general.CurrentIniFile.isEmpty());
        EXPECT_TRUE(c.prefs.Nickname.isEmpty());
        EXPECT_TRUE(c.general.Settings.nick.isEmpty());

        // With no profile loaded, closing the preferences saves under the default name and points
        // the marker there. Neither the file outside the folder nor the one in sub may change.
        c.prefs.Nickname = "Saver";
        c.prefsWindow.CloseButtonClick();
        QFile victimFile(victim);
        ASSERT_TRUE(victimFile.open(QIODevice::ReadOnly));
        EXPECT_EQ(victimFile.readAll(), victimBytes);
        EXPECT_EQ(Marker(), "Default EFNet.ini\r\n") << "the marker is not saved over";
        EXPECT_EQ(c.general.CurrentIniFile, "Default EFNet.ini");
        EXPECT_EQ(c.general.Settings.nick, "Saver");
        QFile sub(home + "/sub/x.ini");
        ASSERT_TRUE(sub.open(QIODevice::ReadOnly));
        EXPECT_EQ(sub.readAll(), "nick=Sub\r\n");
    }
}

TEST_F(StartUpProfileTest, PipesNamedLikeProfilesAreNeverOpened) {
    // Opening a pipe for reading would block start-up until a writer came.
    ASSERT_EQ(::mkfifo(QFile::encodeName(home + "/Pipe.ini").constData(), 0600), 0);
    // The target is relative and is resolved from the link's own folder, so Link.ini leads to the
    // pipe. FileExists has to refuse the link as well as the pipe itself.
    ASSERT_EQ(::symlink("Pipe.ini", QFile::encodeName(home + "/Link.ini").constData()), 0);
    Put("Mine.ini", "nick=Mine\r\n");
    EXPECT_FALSE(FileExists(home + "/Pipe.ini"));
    EXPECT_FALSE(FileExists(home + "/Link.ini"));
    EXPECT_TRUE(FileExists(home + "/Mine.ini"));

    for (const QByteArray marker : {"Pipe.ini\r\n", "Link.ini\r\n"}) {
        Put("lastini.txt", marker);
        Client& c = Start();
        EXPECT_EQ(c.prefsWindow.IniCombo.Items(), QStringList{"Mine.ini"}) << marker.constData();
        EXPECT_TRUE(c.prefs.Nickname.isEmpty()) << marker.constData();
    }
}

TEST_F(StartUpProfileTest, WithoutADataFolderNothingIsWrittenAtTheRoot) {
    // An empty folder would put the profiles at "/"; profiles are then neither read nor written.
    ASSERT_FALSE(QFileInfo::exists("/lastini.txt"));
    // Both files must be absent beforehand, or the checks below would prove nothing and the
    // removal there would delete a file this test did not make.
    ASSERT_FALSE(QFileInfo::exists("/Default EFNet.ini"));
    home = "";
    Client& c = Start();
    EXPECT_TRUE(c.general.CurrentIniFile.isEmpty());
    EXPECT_TRUE(c.prefsWindow.IniCombo.Items().isEmpty());
    c.prefs.Nickname = "Saver";
    c.prefsWindow.CloseButtonClick();
    for (const QString path : {"/lastini.txt", "/Default EFNet.ini"}) {
        EXPECT_FALSE(QFileInfo::exists(path)) << path;
        QFile::remove(path);  // a failed run must not spoil the next one
    }
    // mid(6) cuts off the six characters in front of the message. With an empty log, value gives
    // an empty string for the index -1, so the comparison fails without reading out of range.
    EXPECT_EQ(c.view.LogList.Items().value(c.view.LogList.Count() - 1).mid(6),
              "Could not save profile Default EFNet.ini");
    EXPECT_EQ(c.prefs.Nickname, "Saver");
}

TEST_F(StartUpProfileTest, DataFolderThatCannotBeMadeIsLoggedAndStartUpGoesOn) {
    // A plain file in the path stops the folder from being made whoever runs the test; missing
    // permissions would not stop root.
    Put("blocker", "a file where the folder would go");
    home = home + "/blocker/gleaner";
    Client& c = Start();
    ASSERT_GE(c.view.LogList.Count(), 2);
    EXPECT_EQ(c.view.LogList.Item(1).mid(6), "Could not create data folder " + home);
    EXPECT_EQ(c.view.Caption.Text(), "Gleaner v2.0.0");
    EXPECT_EQ(c.view.msgOffers.CellText(0, 2), "Description") << "the tables are still set up";
    EXPECT_TRUE(c.prefsWindow.IniCombo.Items().isEmpty());
}

// A newcomer's log begins with what to do; a returning user's, with a nickname, does not.
TEST_F(StartUpProfileTest, OnlyANewcomersLogBeginsWithWhatToDo) {
    const QString hint = "Choose a server and a nickname in Preferences, then press Connect";
    // The nickname decides: a profile that still says "Nickname", as the default one does, gets
    // the hint even though a marker and a profile exist.
    const struct {
        const char* marker;
        QByteArray profile;
        bool hinted;
    } cases[] = {
        {nullptr, {}, true},  // a fresh data folder: the default profile is written
        {"Mine.ini\r\n", "nick=Nickname\r\n", true},
        {"Mine.ini\r\n", "nick=Mine\r\n", false},
    };
    for (const auto& c : cases) {
        // Without this the first case could find a marker; the other two write theirs again just
        // below.
        QFile::remove(home + "/lastini.txt");
        if (c.marker) {
            Put("Mine.ini", c.profile);
            Put("lastini.txt", c.marker);
        }
        const Client& started = Start();
        const QString first =
            started.view.LogList.Count() > 0 ? started.view.LogList.Item(0).mid(6) : QString();
        EXPECT_EQ(first == hint, c.hinted) << c.profile.constData();
    }
}

// The data folder holds passwords and what the user downloaded: a fresh one and the files the
// client writes in it are the user's alone, whatever the umask; a folder the user made keeps its
// modes, and a profile rewritten there becomes the user's alone.
TEST_F(StartUpProfileTest, AFreshDataFolderAndTheFilesWrittenInItAreTheUsersAlone) {
    // With this mask, files asked for with 0666 would end as 0644 and folders asked for with 0777
    // as 0755, so 0600 and 0700 can only come from the client. The mask belongs to the whole
    // process and is restored before the assertions, which may leave the test early.
    const mode_t previousMask = ::umask(022);
    home = home + "/fresh/gleaner";
    Client& c = Start();
    c.downloads.Began({home + "/x", "XDCC|Bot", "x", 10, false});
    EXPECT_TRUE(c.profiles.SaveProfile(c.general.CurrentIniFile));
    // Copied now, because the reset below destroys the client that c refers to.
    const QString profile = c.general.CurrentIniFile;
    client.reset();  // the record's last write is waited for
    ::umask(previousMask);
    const struct {
        QString path;
        mode_t mode;
    } cases[] = {
        {home, 0700},
        {home + "/" + profile, 0600},
        {home + "/lastini.txt", 0600},
        {home + "/downloads.json", 0600},
    };
    for (const auto& e : cases) {
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(e.path).constData(), &status), 0) << e.path;
        // st_mode also holds the file type; the mask leaves only the permission bits.
        EXPECT_EQ(status.st_mode & 0777, e.mode) << e.path;
    }
    EXPECT_EQ(QDir(home).entryList({"*.new"}, QDir::Files), QStringList()) << "nothing left beside";
}

// A temporary folder starts as its owner's alone, so it is opened to 0755 and the profile to 0644
// first. The save must narrow the file to 0600 and leave the folder as it is.
TEST_F(StartUpProfileTest, AProfileRewrittenInAnOpenFolderBecomesTheUsersAlone) {
    ::chmod(QFile::encodeName(home).constData(), 0755);
    Put("Mine.ini", "nick=Mine\r\n");
    Put("lastini.txt", "Mine.ini\r\n");
    ::chmod(QFile::encodeName(home + "/Mine.ini").constData(), 0644);
    Client& c = Start();
    ASSERT_TRUE(c.profiles.SaveProfile("Mine.ini"));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(home).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0755u) << "a folder the user made keeps its modes";
    ASSERT_EQ(::stat(QFile::encodeName(home + "/Mine.ini").constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // A file that cannot be read gives an empty list, and so a failed check.
    EXPECT_TRUE(ReadTextLines(home + "/Mine.ini").value_or(QStringList()).contains("nick=Mine"));
}
