#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <functional>

#include "support/TestClient.h"

namespace {

// A failed assertion returns from here only, so the calling test goes on without the file.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Writes a profile of these lines and makes it current, as choosing it would.
void LoadLines(Client& client, const QString& name, const QStringList& lines) {
    // join puts line ends only between the lines, so the last one is added by hand.
    WriteBytes(client.profiles.ProfilePath(name), (lines.join("\r\n") + "\r\n").toUtf8());
    // LoadProfile goes by this name, so it has to be set before the call.
    client.general.CurrentIniFile = name;
    client.profiles.LoadProfile();
}

}  // namespace

class ProfileFilesTest : public ::testing::Test {
protected:
    Client& C() { return *client; }
    QString PathOf(const QString& name) { return C().profiles.ProfilePath(name); }
    QString Download() { return C().profiles.DefaultDownloadFolder(); }
    void Load(const QString& name, const QStringList& lines) { LoadLines(C(), name, lines); }
    TestClient client;
};

TEST_F(ProfileFilesTest, DefaultProfileHasTheThirtyLinesInOrder) {
    // The whole file is compared byte for byte, so the order of the keys and the CR LF line ends
    // count as well.
    const QByteArray expected =
        "channel=#xdcc dcc\r\n"
        "channel=#ebooks dcc\r\n"
        "channel=#linux dcc\r\n"
        "channel=#music dcc\r\n"
        "msgoption=True\r\n"
        "ctcpoption=False\r\n"
        "server=irc.efnet.org\r\n"
        "port=6667\r\n"
        "path=" +
        Download().toUtf8() +
        "\r\n"
        "sounds=1\r\n"
        "debugmode=1\r\n"
        "filterpacks=1\r\n"
        "nick=Nickname\r\n"
        "version=default\r\n"
        "left=100\r\n"
        "top=100\r\n"
        "height=6000\r\n"
        "width=8000\r\n"
        "commandpause=250\r\n"
        "dccrelay=0\r\n"
        "dccrelaynick=Nickname\r\n"
        "dccresume=1\r\n"
        "hidepingpong=1\r\n"
        "reconnect=1\r\n"
        "trackqueues=1\r\n"
        "autorequest=1\r\n"
        "autoresume=1\r\n"
        "passive=1\r\n"
        "checkfornewversion=1\r\n"
        "trayminimise=1\r\n";
    // The path line in the expected text relies on the folder's final slash.
    ASSERT_TRUE(Download().endsWith('/'));
    ASSERT_TRUE(C().profiles.WriteDefaultProfile("Fresh.ini"));
    EXPECT_EQ(ReadBytes(PathOf("Fresh.ini")), expected);
    // Writing the default profile also makes it the current one in the marker file.
    EXPECT_EQ(ReadBytes(C().profiles.MarkerPath()), "Fresh.ini\r\n");
}

TEST_F(ProfileFilesTest, SavedProfileLoadsBackIntoEveryField) {
    // The values below are chosen to differ from the defaults, so that a field that is not saved
    // or not loaded shows up.
    PreferencesWorkingCopy& prefs = C().prefs;
    prefs.ChannelList = QStringList{"#one", "#two"};
    // Filters belong to channels by position: the first goes with #one and the empty one with
    // #two.
    C().general.ChannelBotTexts = QStringList{"bot words", ""};
    prefs.SetUseCTCPOption(true);
    prefs.ServerName = "irc.example.net";
    prefs.ServerPort = "40000";
    prefs.DownloadPath = Download() + "sub/";
    prefs.SoundsCheck = 2;
    prefs.Nickname = "Rounder";
    prefs.VersionText = "my reply";
    prefs.TimeBetweenCommandsText = "500";
    prefs.DCCRelayCheck = 1;
    prefs.DCCRelayNickText = "  Relay";
    prefs.DCCResume = 0;
    prefs.chkHidePingPong = 0;
    // A check can be 0, 1 or 2, where 2 is greyed. It must come back as 2 in the preferences and
    // count as on in the settings.
    prefs.chkReconnect = 2;
    prefs.chkTrackQueues = 0;
    prefs.chkAutoRequest = 0;
    prefs.chkAutoResume = 0;
    prefs.chkPassive = 0;
    prefs.chkCheckForNewVersion = 0;
    prefs.chkTrayMinimise = 0;
    C().view.SetWindowGeometry({150, 300, 7000, 9000});
    ASSERT_TRUE(C().profiles.SaveProfile("Round.ini"));

    // Another profile overwrites every field before the saved one comes back.
    C().general.CurrentIniFile = "Default EFNet.ini";
    C().profiles.LoadProfile();
    // Proves that the default profile really replaced the edits; without it the checks below could
    // pass on values that never left memory.
    ASSERT_EQ(prefs.Nickname, "Nickname");
    C().general.CurrentIniFile = "Round.ini";
    C().profiles.LoadProfile();

    EXPECT_EQ(prefs.ChannelList, (QStringList{"#one", "#two"}));
    EXPECT_EQ(C().general.ChannelBotTexts, (QStringList{"bot words", "dcc"}))
        << "an empty filter is saved as dcc";
    // Only the CTCP option was switched on above, yet the MSG option is now off: the two exclude
    // each other.
    EXPECT_FALSE(prefs.UseMSGOption);
    EXPECT_TRUE(prefs.UseCTCPOption);
    EXPECT_EQ(prefs.ServerName, "irc.example.net");
    EXPECT_EQ(prefs.ServerPort, "40000");
    EXPECT_EQ(prefs.DownloadPath, Download() + "sub/");
    EXPECT_EQ(prefs.Nickname, "Rounder");
    EXPECT_EQ(prefs.VersionText, "my reply");
    EXPECT_EQ(prefs.TimeBetweenCommandsText, "500");
    EXPECT_EQ(prefs.DCCRelayNickText, "Relay") << "leading blanks are not saved";
    // The checks that were switched off are compared in one loop through pointers to members.
    const std::int16_t PreferencesWorkingCopy::*offChecks[] = {
        &PreferencesWorkingCopy::DCCResume,
        &PreferencesWorkingCopy::chkHidePingPong,
        &PreferencesWorkingCopy::chkTrackQueues,
        &PreferencesWorkingCopy::chkAutoRequest,
        &PreferencesWorkingCopy::chkAutoResume,
        &PreferencesWorkingCopy::chkPassive,
        &PreferencesWorkingCopy::chkCheckForNewVersion,
        &PreferencesWorkingCopy::chkTrayMinimise};
    for (const auto field : offChecks) {
        EXPECT_EQ(prefs.*field, 0);
    }
    EXPECT_EQ(prefs.SoundsCheck, 2);
    EXPECT_EQ(prefs.chkReconnect, 2);
    EXPECT_EQ(prefs.DCCRelayCheck, 1);
    const MainViewState::Geometry geometry = C().view.WindowGeometry();
    EXPECT_EQ((std::array{geometry.left, geometry.top, geometry.height, geometry.width}),
              (std::array{150, 300, 7000, 9000}));

    // The same load also fills the settings in use, where ports and pauses are numbers and not
    // texts.
    const Settings& settings = C().general.Settings;
    EXPECT_EQ(settings.ChannelNames, (QStringList{"#one", "#two"}));
    EXPECT_EQ(settings.port, 40000) << "ports above 32767 are valid";
    EXPECT_EQ(settings.commandpause, 500);
    EXPECT_EQ(settings.nick, "Rounder");
    EXPECT_EQ(settings.server, "irc.example.net");
    EXPECT_TRUE(settings.ctcpoption);
    EXPECT_FALSE(settings.msgoption);
    EXPECT_TRUE(settings.reconnect) << "a greyed check counts as on";
    EXPECT_FALSE(settings.hidepingpong);
    EXPECT_EQ(settings.sounds, 2);
    // The caption shows the profile's name without its ending.
    EXPECT_EQ(C().view.Caption.Text(), "Gleaner v2.0.0 - Round");
    EXPECT_EQ(ReadBytes(C().profiles.MarkerPath()), "Round.ini\r\n");
}

TEST_F(ProfileFilesTest, SavingTwiceWritesIdenticalFilesWithoutTheIgnoredKeys) {
    const QString path = PathOf("Default EFNet.ini");
    // The default profile starts out with both ignored keys, so their absence after saving is the
    // work of SaveProfile.
    ASSERT_TRUE(ReadBytes(path).contains("debugmode=1\r\nfilterpacks=1\r\n"));
    ASSERT_TRUE(C().profiles.SaveProfile("Default EFNet.ini"));
    const QByteArray first = ReadBytes(path);
    ASSERT_TRUE(C().profiles.SaveProfile("Default EFNet.ini"));
    EXPECT_EQ(ReadBytes(path), first);
    EXPECT_FALSE(first.contains("debugmode="));
    EXPECT_FALSE(first.contains("filterpacks="));
    // The thirty lines of the default profile less the two ignored keys.
    EXPECT_EQ(first.count("\r\n"), 28);
    EXPECT_TRUE(first.startsWith("channel=#xdcc dcc\r\n"));
}

TEST_F(ProfileFilesTest, LoadingReadsAndRepairsEachKey) {
    using Read = std::function<QString(Client&)>;
    // Shows each channel with its filter as "name|filter". A channel without a blank after it gets
    // the filter dcc, while "#b " with nothing after the blank keeps an empty one. Lines without a
    // channel name are skipped.
    const Read channels = [](Client& c) {
        QStringList shown;
        for (qsizetype i = 0; i < c.prefs.ChannelList.size(); ++i) {
            shown << c.prefs.ChannelList[i] + "|" + c.general.ChannelBotTexts.value(i);
        }
        return shown.join(",");
    };
    // The client's own download folder, final "/" included, reads as "<dl>".
    const Read path = [](Client& c) {
        const QString& folder = c.profiles.DefaultDownloadFolder();
        const QString& shown = c.prefs.DownloadPath;
        return shown.startsWith(folder) ? "<dl>" + shown.mid(folder.size()) : shown;
    };
    const Read nick = [](Client& c) { return c.prefs.Nickname; };
    // Shows the text, the number in use and the counter made from it. The number is held between
    // 200 and 12000, and the counter is a tenth of it plus one: 250 gives 26, 12000 gives 1201.
    // Leading digits are enough, so "300ms" reads as 300, and what cannot be read becomes 200.
    const Read pause = [](Client& c) {
        return c.prefs.TimeBetweenCommandsText + " " +
               QString::number(c.general.Settings.commandpause) + " " +
               QString::number(c.commands.PauseCounter());
    };
    // Shows the text and the number in use, which may differ: "7000.5" stays as typed while the
    // port is 7000. Zero, values above the port range and words fall back to 6667 in both.
    const Read port = [](Client& c) {
        return c.prefs.ServerPort + " " + QString::number(c.general.Settings.port);
    };
    // Halves go to the even neighbour, so 1.5 becomes 2 and 0.5 becomes 0. Values outside the
    // range of a check become 0.
    const Read sounds = [](Client& c) { return QString::number(c.prefs.SoundsCheck); };
    // Shows MSG, then CTCP, and in these cases exactly one of them is on. Numbers count as true
    // unless zero, so -3 switches CTCP on, and it wins over an MSG option that is on too.
    const Read options = [](Client& c) {
        return QString("%1%2").arg(int(c.prefs.UseMSGOption)).arg(int(c.prefs.UseCTCPOption));
    };
    // Huge values are cut to 10000000 before they become a whole number, and words become 0.
    const Read left = [](Client& c) { return QString::number(c.view.WindowGeometry().left); };
    // Shows tracking, requesting and resuming. An automation set to 1 switches tracking on, so 0,
    // 1, 0 becomes 1, 1, 0; a greyed 2 leaves it off.
    const Read queues = [](Client& c) {
        return QString("%1%2%3")
            .arg(c.prefs.chkTrackQueues)
            .arg(c.prefs.chkAutoRequest)
            .arg(c.prefs.chkAutoResume);
    };
    struct Case {
        QStringList lines;
        Read read;
        QString expected;
    };
    // Keys are matched without regard to case, and lines without a known key are skipped. A path
    // ends in exactly one slash, and an empty one becomes the client's own folder. A nickname is
    // cut to nine characters, so "TwelveChars" becomes "TwelveCha", and an empty one becomes
    // "Nickname".
    const Case cases[] = {
        {{"CHANNEL=#Up bot"}, channels, "#Up|bot"},
        {{"NiCk=Caps"}, nick, "Caps"},
        {{"channel=#plain"}, channels, "#plain|dcc"},
        {{"channel=#x two words"}, channels, "#x|two words"},
        {{"channel=#a bot", "channel=#b "}, channels, "#a|bot,#b|"},
        {{"channel= nameless", "channel=", "channel=#kept"}, channels, "#kept|dcc"},
        {{"path=<dl>sub//"}, path, "<dl>sub/"},
        {{"path=<dl>sub"}, path, "<dl>sub/"},
        {{"path="}, path, "<dl>"},
        {{"nick=TwelveChars"}, nick, "TwelveCha"},
        {{"nick="}, nick, "Nickname"},
        {{"commandpause=50"}, pause, "200 200 21"},
        {{"commandpause=20000"}, pause, "12000 12000 1201"},
        {{"commandpause=0250"}, pause, "250 250 26"},
        {{"commandpause=300ms"}, pause, "300 300 31"},
        {{"commandpause=fast"}, pause, "200 200 21"},
        {{"commandpause=1e999"}, pause, "200 200 21"},
        {{"port=40000"}, port, "40000 40000"},
        {{"port=70000"}, port, "6667 6667"},
        {{"port=0"}, port, "6667 6667"},
        {{"port=irc"}, port, "6667 6667"},
        {{"port="}, port, "6667 6667"},
        {{"port=7000.5"}, port, "7000.5 7000"},
        {{"sounds=2"}, sounds, "2"},
        {{"sounds=7"}, sounds, "0"},
        {{"sounds=-1"}, sounds, "0"},
        {{"sounds=1.5"}, sounds, "2"},
        {{"sounds=0.5"}, sounds, "0"},
        {{"sounds=on"}, sounds, "0"},
        {{"sounds=99999999999"}, sounds, "0"},
        {{"msgoption=FALSE", "ctcpoption=true"}, options, "01"},
        {{"msgoption=1", "ctcpoption=0"}, options, "10"},
        {{"msgoption=True", "ctcpoption=-3"}, options, "01"},
        {{"msgoption=maybe", "ctcpoption=False"}, options, "10"},
        {{"left=abc"}, left, "0"},
        {{"left=1e300"}, left, "10000000"},
        {{"trackqueues=0", "autorequest=1", "autoresume=0"}, queues, "110"},
        {{"trackqueues=0", "autorequest=2", "autoresume=2"}, queues, "022"},
        {{"no equals sign", "unknown=1", "=", "debugmode=0"}, nick, "Nickname"},
    };
    for (const Case& c : cases) {
        // Each case needs a new client, because keys missing from a profile keep the values loaded
        // before it.
        TestClient fresh;
        ASSERT_TRUE(fresh->profiles.DefaultDownloadFolder().endsWith('/'));
        QStringList lines = c.lines;
        // The folder differs from client to client, so the placeholder is filled in only now.
        lines.replaceInStrings("<dl>", fresh->profiles.DefaultDownloadFolder());
        LoadLines(*fresh, "case.ini", lines);
        EXPECT_EQ(c.read(*fresh), c.expected) << c.lines.join(" / ");
    }
}

TEST_F(ProfileFilesTest, MissingKeysKeepThePreviousProfilesValues) {
    Load("a.ini", {"passive=0", "nick=First", "channel=#a"});
    ASSERT_EQ(C().general.Settings.passive, 0);
    // This profile names neither passive nor a channel. The first keeps its value from a.ini,
    // while the channel list is emptied at each load.
    Load("b.ini", {"nick=Second"});
    EXPECT_EQ(C().prefs.chkPassive, 0);
    EXPECT_EQ(C().general.Settings.passive, 0);
    EXPECT_EQ(C().general.Settings.nick, "Second");
    EXPECT_TRUE(C().prefs.ChannelList.isEmpty()) << "channels are never carried over";
    EXPECT_EQ(C().view.Caption.Text(), "Gleaner v2.0.0 - b");
}

TEST_F(ProfileFilesTest, ProfileThatIsNoFileLoadsNothing) {
    C().prefs.Nickname = "Edited";
    const QString caption = C().view.Caption.Text();
    // A name without a file and an empty name must both leave everything alone: the edit, the four
    // default channels, the settings and the caption.
    for (const QString& name : {QString("missing.ini"), QString()}) {
        C().general.CurrentIniFile = name;
        C().profiles.LoadProfile();
        EXPECT_EQ(C().prefs.Nickname, "Edited");
        EXPECT_EQ(C().prefs.ChannelList.size(), 4);
        EXPECT_EQ(C().general.Settings.nick, "Nickname");
        EXPECT_EQ(C().view.Caption.Text(), caption);
    }
}

TEST_F(ProfileFilesTest, ProfileInWindows1252IsReadLikeUtf8) {
    // The file mixes encodings on purpose: the first line is not valid UTF-8 and the second is.
    // Each line must be decoded by itself, for if the whole file fell back to Windows-1252, the
    // two bytes of the second accent would become two characters.
    WriteBytes(PathOf("legacy.ini"), "nick=Jos\xE9\r\nversion=caf\xC3\xA9\r\n");
    C().general.CurrentIniFile = "legacy.ini";
    C().profiles.LoadProfile();
    EXPECT_EQ(C().prefs.Nickname, QString::fromUtf8("Jos\xC3\xA9"));
    EXPECT_EQ(C().prefs.VersionText, QString::fromUtf8("caf\xC3\xA9"));
}

TEST_F(ProfileFilesTest, RepairRestoresAMinimisedWindowAndKeepsQueueTrackingForAutomation) {
    C().view.Minimised = true;
    int restores = 0;
    QObject::connect(&C().view, &MainViewState::RestoreRequested, [&restores] { ++restores; });
    C().prefs.chkTrackQueues = 0;
    // Resuming by itself needs the tracked queues, so the repair has to switch tracking on again.
    C().prefs.chkAutoResume = 1;
    C().prefs.chkAutoRequest = 0;
    C().profiles.ValidatePreferences();
    // The restore is asked for through a signal, and exactly once.
    EXPECT_EQ(restores, 1);
    EXPECT_FALSE(C().view.Minimised);
    EXPECT_EQ(C().prefs.chkTrackQueues, 1);
}

TEST_F(ProfileFilesTest, LineBreaksInValuesCannotAddLines) {
    using Prefs = PreferencesWorkingCopy;
    using Edit = std::function<void(Client&)>;
    using Read = std::function<QString(Client&)>;
    // Builds an edit that puts a value into the given text field; read below builds the matching
    // look at a field.
    const auto text = [](QString Prefs::*field, const QString& value) -> Edit {
        return [field, value](Client& c) { c.prefs.*field = value; };
    };
    const auto read = [](QString Prefs::*field) -> Read {
        return [field](Client& c) { return c.prefs.*field; };
    };
    const Read firstFilter = [](Client& c) { return c.general.ChannelBotTexts.value(0); };
    const Read firstChannel = [](Client& c) { return c.prefs.ChannelList.value(0); };
    // Used for the nickname case: its text carries a port line, so the port in use shows whether
    // that line took effect.
    const Read port = [](Client& c) { return QString::number(c.general.Settings.port); };
    struct Case {
        Edit edit;
        Read read;
        QString expected;
    };
    // Line breaks are removed and the parts joined: "6667", a CR and "channel=#evil" become the
    // single value "6667channel=#evil". Left in, the break would start a new line in the file, and
    // the next load would read it as a channel of its own.
    const Case cases[] = {
        {text(&Prefs::VersionText, "Reply\r\nchannel=#evil x"), read(&Prefs::VersionText),
         "Replychannel=#evil x"},
        {text(&Prefs::ServerName, "irc.test\nchannel=#evil"), read(&Prefs::ServerName),
         "irc.testchannel=#evil"},
        {text(&Prefs::ServerPort, "6667\rchannel=#evil"), read(&Prefs::ServerPort),
         "6667channel=#evil"},
        {text(&Prefs::Nickname, "N\r\nport=1"), port, "6667"},
        {text(&Prefs::DCCRelayNickText, "R\nport=1"), read(&Prefs::DCCRelayNickText), "Rport=1"},
        {[](Client& c) {
             c.prefs.DownloadPath = c.profiles.DefaultDownloadFolder() + "in\nchannel=#evil/";
         },
         [](Client& c) {
             return c.prefs.DownloadPath.mid(c.profiles.DefaultDownloadFolder().size());
         },
         "inchannel=#evil/"},
        {[](Client& c) { c.general.ChannelBotTexts[0] = "dcc\r\nchannel=#evil x"; }, firstFilter,
         "dccchannel=#evil x"},
        {[](Client& c) { c.prefs.ChannelList[0] = "#a\nchannel=#evil"; }, firstChannel,
         "#achannel=#evil"},
    };
    for (const Case& c : cases) {
        TestClient fresh;
        c.edit(*fresh);
        ASSERT_TRUE(fresh->profiles.SaveProfile("Default EFNet.ini"));
        const QByteArray saved = ReadBytes(fresh->profiles.ProfilePath("Default EFNet.ini"));
        // CR and LF are counted apart, so that a lone one of either kind is noticed too. 28 is the
        // number of lines in a saved profile with four channels.
        EXPECT_EQ(saved.count('\n'), 28) << c.expected;
        EXPECT_EQ(saved.count('\r'), 28) << c.expected;
        // The preferences after the save must still have four channels, with none added from
        // inside a value.
        EXPECT_EQ(fresh->prefs.ChannelList.size(), 4) << c.expected;
        EXPECT_FALSE(fresh->prefs.ChannelList.contains("#evil")) << c.expected;
        EXPECT_EQ(c.read(*fresh), c.expected);
    }
}

TEST_F(ProfileFilesTest, FailedSaveKeepsTheEditsAndTheMarker) {
    // A folder stands in place of the first name, the second lacks the ending .ini, two contain a
    // slash or backslash and the last is empty.
    const QString names[] = {"Blocked.ini", "lastini.txt", "sub/inside.ini", "a\\b.ini", ""};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        TestClient fresh;
        Client& c = *fresh;
        // A folder in the profile's place makes the write fail even for root.
        ASSERT_TRUE(QDir(c.general.DataFolder).mkpath("Blocked.ini"));
        // The subfolder exists, so a plain write to sub/inside.ini would succeed; only a refusal
        // of the name keeps the file from appearing.
        ASSERT_TRUE(QDir(c.general.DataFolder).mkpath("sub"));
        // Read before the attempt, to show afterwards that the marker still names the profile that
        // can be loaded.
        const QByteArray marker = ReadBytes(c.profiles.MarkerPath());
        ASSERT_EQ(marker, "Default EFNet.ini\r\n");
        c.prefs.Nickname = "Unsaved";

        EXPECT_FALSE(c.profiles.SaveProfile(name));
        EXPECT_EQ(ReadBytes(c.profiles.MarkerPath()), marker);
        EXPECT_EQ(c.prefs.Nickname, "Unsaved") << "the old profile is not read over the edits";
        // The settings in use stay as they were, too: a failed save neither drops the edit nor
        // applies it.
        EXPECT_EQ(c.general.Settings.nick, "Nickname");
        EXPECT_TRUE(fresh.LogMessages().contains("Could not save profile " + name));
        EXPECT_FALSE(QFile::exists(c.general.DataFolder + "/sub/inside.ini"));
    }
}

// Saving makes the chosen download folder; one that cannot be made is told once the window is
// gone, with the folder and the reason.
TEST_F(ProfileFilesTest, SavingMakesTheDownloadFolderOrSaysWhyNot) {
    C().prefs.DownloadPath = Download() + "new/";
    // Closing the window saves the preferences, which is the step that makes the folder.
    C().prefsWindow.CloseButtonClick();
    EXPECT_TRUE(QFileInfo(Download() + "new").isDir());
    EXPECT_TRUE(client.notifier.shown.empty());

    // A file where the folder should be makes the attempt fail even for root, whom permissions
    // would not stop.
    WriteBytes(Download() + "taken", "a file");
    C().prefs.DownloadPath = Download() + "taken/";
    C().prefsWindow.CloseButtonClick();
    ASSERT_EQ(client.notifier.shown.size(), 1u);
    EXPECT_EQ(client.notifier.shown[0].text,
              "The download folder cannot be used: " + Download() + "taken: Not a directory");
    EXPECT_EQ(C().general.Settings.path, Download() + "taken/") << "saved as chosen";
}

// Cancel in the preferences leaves the main window where the user put it; choosing a profile
// still takes its place and size.
TEST_F(ProfileFilesTest, CancelLeavesTheMainWindowWhereTheUserPutIt) {
    Load("Placed.ini", {"nick=Placed", "left=150", "top=300", "height=7000", "width=9000"});
    // Records where the window is now without touching the profile, which still holds 150, 300,
    // 7000 and 9000.
    C().view.NoteWindowGeometry({400, 500, 6500, 8500});  // moved by the user
    // Cancel drops the edits by loading the profile again, but has to leave out its window values.
    C().prefsWindow.CancelButtonClick();
    const MainViewState::Geometry kept = C().view.WindowGeometry();
    EXPECT_EQ((std::array{kept.left, kept.top, kept.height, kept.width}),
              (std::array{400, 500, 6500, 8500}));
    EXPECT_EQ(C().prefs.Nickname, "Placed") << "the profile was loaded again";

    // Choosing the same profile from the list loads it in full, so this time its place and size
    // replace the user's.
    C().prefsWindow.IniComboClick(C().prefsWindow.IniCombo.Items().indexOf("Placed.ini"));
    const MainViewState::Geometry chosen = C().view.WindowGeometry();
    EXPECT_EQ((std::array{chosen.left, chosen.top, chosen.height, chosen.width}),
              (std::array{150, 300, 7000, 9000}));
}

// Saved while connected, the settings read only when connecting are named, so that nobody waits
// for a change that has not happened yet.
TEST_F(ProfileFilesTest, SavingWhileConnectedSaysWhichChangesWaitForTheNextConnect) {
    struct Case {
        const char* what;
        bool connected;
        std::function<void(PreferencesWorkingCopy&)> edit;
        QString told;  // empty: nothing said
    };
    const Case cases[] = {
        {"server and port", true,
         [](PreferencesWorkingCopy& p) {
             p.ServerName = "irc.other";
             p.ServerPort = "6697";
         },
         "Saved. These changes take effect at the next Connect: server, port"},
        {"nickname and channels", true,
         [](PreferencesWorkingCopy& p) {
             p.Nickname = "Other";
             p.ChannelList << "#more";
         },
         "Saved. These changes take effect at the next Connect: nickname, channels"},
        {"TLS", true, [](PreferencesWorkingCopy& p) { p.chkTls = 1; },
         "Saved. These changes take effect at the next Connect: TLS"},
        {"only what applies at once", true,
         [](PreferencesWorkingCopy& p) { p.chkPassive = p.chkPassive == 1 ? 0 : 1; }, ""},
        {"not connected", false, [](PreferencesWorkingCopy& p) { p.ServerName = "irc.other"; }, ""},
    };
    for (const Case& c : cases) {
        TestClient fresh;
        fresh.ApplyTestSettings();
        ASSERT_TRUE(fresh->profiles.SaveProfile("Default EFNet.ini"));
        if (c.connected) {
            fresh.ConnectAndRegister();
        }
        c.edit(fresh->prefs);
        const qsizetype before = fresh.LogMessages().size();
        ASSERT_TRUE(fresh->profiles.SaveProfile("Default EFNet.ini")) << c.what;
        const QStringList added = fresh.LogMessages().mid(before);
        EXPECT_EQ(added, c.told.isEmpty() ? QStringList{} : QStringList{c.told}) << c.what;
    }
}
