#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/Clock.h"
#include "platform/Notifier.h"
#include "session/Client.h"
#include "support/QtPrinters.h"

// Start-up on a data folder prepared beforehand, as a returning user's would be.
class StartUpProfileTest : public ::testing::Test {
protected:
    void Put(const QString& name, const QByteArray& bytes) {
        QFile file(dataDir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray Marker() {
        QFile file(dataDir.filePath("lastini.txt"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }
    Client& Start() {
        ClientEnvironment environment;
        environment.clock = &clock;
        environment.notifier = &notifier;
        environment.dataFolder = dataDir.path();
        environment.downloadFolder = downloadDir.path();
        client = std::make_unique<Client>(environment);
        client->StartUp();
        return *client;
    }
    QTemporaryDir dataDir;
    QTemporaryDir downloadDir;
    ManualClock clock;
    RecordingNotifier notifier;
    std::unique_ptr<Client> client;
};

TEST_F(StartUpProfileTest, WithoutMarkerTheDefaultProfileIsWrittenAndLoaded) {
    Put("Default EFNet.ini", "nick=Overwritten\r\n");
    Client& c = Start();
    EXPECT_EQ(Marker(), "Default EFNet.ini\r\n");
    EXPECT_EQ(c.general.CurrentIniFile, "Default EFNet.ini");
    EXPECT_EQ(c.prefs.Nickname, "Nickname");
    EXPECT_EQ(c.general.Settings.server, "irc.efnet.org");
    EXPECT_EQ(c.general.Settings.ChannelNames.size(), 4);
    EXPECT_EQ(c.general.ChannelBotTexts, (QStringList{"dcc", "dcc", "dcc", "dcc"}));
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
        EXPECT_EQ(started.general.CurrentIniFile == "Mine.ini", !c.loaded.isEmpty());
    }
}

TEST_F(StartUpProfileTest, ExactSpellingWinsOverAnotherCase) {
    Put("A.ini", "nick=Upper\r\n");
    Put("a.ini", "nick=Lower\r\n");
    for (const QByteArray name : {"a.ini", "A.ini"}) {
        Put("lastini.txt", name + "\r\n");
        Client& c = Start();
        EXPECT_EQ(c.general.CurrentIniFile, name);
        EXPECT_EQ(c.prefs.Nickname, name == "a.ini" ? "Lower" : "Upper");
        EXPECT_EQ(Marker(), name + "\r\n");
    }
}
