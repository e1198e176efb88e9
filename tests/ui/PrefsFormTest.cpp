/*
 * Works the preferences window with clicks and key presses and compares the places where a value
 * lives: the widget, the working copy in prefs, the settings in use, and the profile and marker
 * files on disk. An edit reaches the working copy at once, while Save and Close carries it into
 * the profile and the settings. Cancelling or closing the window loads the profile again and drops
 * the edits. The form starts hidden, so tests about visibility first open it through prefsWindow.
 * Tests that change files or the current profile name behind the window's back call LoadWindow or
 * LoadProfile afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <functional>

#include "support/TestClient.h"
#include "ui/MainForm.h"
#include "ui/PrefsForm.h"

// The preferences window over a started client whose default profile is loaded.
class PrefsFormTest : public ::testing::Test {
protected:
    // The form is built from parts of the client, so client has to stay declared above form.
    PrefsFormTest() : form(client->prefsWindow, client->general, client->view, nullptr) {}

    Client& C() { return *client; }
    QStringList Channels() const {
        QStringList shown;
        for (int i = 0; i < form.ChannelList->count(); ++i) {
            shown << form.ChannelList->item(i)->text();
        }
        return shown;
    }
    // Replaces the field's text by key presses. Unlike setText, these pass through the field's
    // validator and count as a user's edit, which the tests of refused characters depend on. An
    // empty text only clears the field.
    void Type(QLineEdit* edit, const QString& text) {
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    void AddChannel(const QString& text) {
        Type(form.Channel, text);
        form.AddChannelButton->click();
    }
    void RemoveAllChannels() {
        // The loop ends only because a click removes the selected row. If the button stopped doing
        // so, this would run forever instead of failing.
        while (form.ChannelList->count() > 0) {
            form.ChannelList->setCurrentRow(0);
            form.RemoveChannelButton->click();
        }
    }
    // A failed assert leaves only this helper, not the test that called it, though the test still
    // counts as failed. The file is closed when the helper returns, so its bytes are on disk
    // before the caller loads the profile.
    void WriteProfile(const QString& name, const QByteArray& bytes) {
        QFile file(C().profiles.ProfilePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A marker that cannot be opened reads as empty, so a comparison with an expected name fails
    // plainly.
    QByteArray Marker() {
        QFile file(C().profiles.MarkerPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TestClient client;
    PrefsForm form;
};

TEST_F(PrefsFormTest, WindowShowsTheLoadedProfile) {
    EXPECT_EQ(form.windowTitle(), "Gleaner Preferences");
    EXPECT_EQ(form.size(), QSize(344, 299));
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.TabStrip1->count(), 6);
    EXPECT_EQ(form.TabStrip1->tabText(4), "Queues");
    EXPECT_EQ(form.TabStrip1->tabToolTip(4), "Sets how Gleaner handles the queues");
    EXPECT_EQ(form.IniCombo->currentText(), "Default EFNet.ini");
    EXPECT_EQ(form.Nickname->text(), "Nickname");
    EXPECT_EQ(form.ServerName->text(), "irc.efnet.org");
    EXPECT_EQ(Channels().size(), 4);
    EXPECT_TRUE(form.UseMSGOption->isChecked());
    EXPECT_FALSE(form.UseCTCPOption->isChecked());
    EXPECT_TRUE(form.chkPassive->isChecked());
    // Relay is off in this profile, so the nickname field and the button beside it start disabled.
    EXPECT_FALSE(form.DCCRelayCheck->isChecked());
    EXPECT_FALSE(form.DCCRelayNickText->isEnabled());
    EXPECT_FALSE(form.DCCRelayNickOnlineButton->isEnabled());
    EXPECT_EQ(form.findChild<QPushButton*>("CloseButton")->text(), "Save and Close");
}

TEST_F(PrefsFormTest, AddingChannelsPrefixesAndRefusesDuplicates) {
    RemoveAllChannels();
    // The name gains its # and the channel gets the bot text dcc without anyone typing it. The new
    // row is selected, which is why the filter field shows dcc as well.
    AddChannel("chan");
    EXPECT_EQ(Channels(), QStringList{"#chan"});
    EXPECT_EQ(C().general.ChannelBotTexts, QStringList{"dcc"});
    EXPECT_EQ(form.ChannelList->currentRow(), 0);
    EXPECT_EQ(form.ChannelBotText->text(), "dcc");
    EXPECT_TRUE(form.Channel->text().isEmpty());

    // The comparison ignores case, as IRC does for channel names, so #CHAN counts as the #chan
    // already listed.
    AddChannel("#CHAN");
    EXPECT_EQ(Channels(), QStringList{"#chan"});
    EXPECT_TRUE(form.Channel->text().isEmpty()) << "a duplicate empties the field too";

    // Return in the field adds the channel just as the button does, prefix included.
    Type(form.Channel, "second");
    QTest::keyClick(form.Channel, Qt::Key_Return);
    EXPECT_EQ(Channels(), (QStringList{"#chan", "#second"}));
    EXPECT_EQ(form.ChannelList->currentRow(), 1);
}

TEST_F(PrefsFormTest, ChannelTextsThatCannotBeNamesAreRefused) {
    const QStringList before = Channels();
    // A comma separates names in an IRC JOIN, so a,b and #x,#y would each be two channels. A space
    // ends the name, both in IRC and in the profile's channel line, where the bot text follows it.
    // The empty text has no name at all.
    for (const QString text : {"a,b", "#x,#y", "two words", ""}) {
        AddChannel(text);
        EXPECT_EQ(Channels(), before) << text;
        EXPECT_EQ(form.Channel->text(), text) << "a refused text stays for editing";
    }
}

TEST_F(PrefsFormTest, RemovingSelectsTheFirstOrEmptiesTheFilter) {
    RemoveAllChannels();
    AddChannel("one");
    AddChannel("two");
    // Adding #two left it selected, so the bot texts are now dcc and bot. Removing row 1 has to
    // take the second text with it; if the two lists got out of step, #one would end up with the
    // filter of #two.
    Type(form.ChannelBotText, "bot");
    form.ChannelList->setCurrentRow(1);
    form.RemoveChannelButton->click();
    EXPECT_EQ(Channels(), QStringList{"#one"});
    EXPECT_EQ(C().general.ChannelBotTexts, QStringList{"dcc"});
    EXPECT_EQ(form.ChannelList->currentRow(), 0);
    EXPECT_EQ(form.ChannelBotText->text(), "dcc");

    // The removal above selected row 0, so this click needs no selection of its own and takes the
    // last channel.
    form.RemoveChannelButton->click();
    EXPECT_TRUE(Channels().isEmpty());
    EXPECT_TRUE(form.ChannelBotText->text().isEmpty());
}

TEST_F(PrefsFormTest, FilterFollowsTheSelectedChannelOnly) {
    // The names and the bot texts are parallel lists: typing with row 2 selected changes the third
    // text and leaves the other three at dcc.
    form.ChannelList->setCurrentRow(2);
    Type(form.ChannelBotText, "xdcc bot");
    EXPECT_EQ(C().general.ChannelBotTexts, (QStringList{"dcc", "dcc", "xdcc bot", "dcc"}));
    form.ChannelList->setCurrentRow(0);
    EXPECT_EQ(form.ChannelBotText->text(), "dcc");
    form.ChannelList->setCurrentRow(2);
    EXPECT_EQ(form.ChannelBotText->text(), "xdcc bot");
}

TEST_F(PrefsFormTest, FocusOnTheFilterSelectsTheFirstChannel) {
    form.show();
    // A widget gets the keyboard focus only in an active window and on a visible tab, so the
    // window is waited for and the tab with the channels is brought up before setFocus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.TabStrip1->setCurrentIndex(2);
    form.ChannelList->setCurrentRow(1);
    // In a channel line the first space parts the name from its bot text: #one gets first and #two
    // gets second.
    WriteProfile("Default EFNet.ini", "channel=#one first\r\nchannel=#two second\r\n");
    // A profile load starts the channel selection afresh.
    C().profiles.LoadProfile();
    ASSERT_EQ(Channels(), (QStringList{"#one", "#two"}));
    ASSERT_EQ(form.ChannelList->currentRow(), -1);
    ASSERT_TRUE(form.ChannelBotText->text().isEmpty());

    // With no row selected, text typed into the filter would belong to no channel. Taking the
    // focus selects row 0, and that selection brings in its text, first.
    form.ChannelBotText->setFocus();
    ASSERT_TRUE(form.ChannelBotText->hasFocus());
    EXPECT_EQ(form.ChannelList->currentRow(), 0);
    EXPECT_EQ(form.ChannelBotText->text(), "first");
}

TEST_F(PrefsFormTest, UncheckingQueueTrackingUnchecksBothAutomaticOptions) {
    ASSERT_TRUE(form.chkAutoRequest->isChecked());
    ASSERT_TRUE(form.chkAutoResume->isChecked());
    // Switching tracking off clears both options that depend on it, in the boxes and, as read here
    // for one of them, in the working copy.
    form.chkTrackQueues->click();
    EXPECT_FALSE(form.chkTrackQueues->isChecked());
    EXPECT_FALSE(form.chkAutoRequest->isChecked());
    EXPECT_FALSE(form.chkAutoResume->isChecked());
    EXPECT_EQ(C().prefs.chkAutoRequest, 0);

    // The other direction waits: an automatic option may be on while tracking is off until the
    // save, which sets trackqueues to 1 and shows that in the box.
    form.chkAutoRequest->click();
    EXPECT_FALSE(form.chkTrackQueues->isChecked()) << "only the save switches tracking back on";
    form.CloseButton->click();
    EXPECT_TRUE(form.chkTrackQueues->isChecked());
    EXPECT_EQ(C().general.Settings.trackqueues, 1);
}

TEST_F(PrefsFormTest, RelayNicknameWorksOnlyWhileRelayIsOn) {
    form.DCCRelayCheck->click();
    EXPECT_TRUE(form.DCCRelayNickText->isEnabled());
    EXPECT_TRUE(form.DCCRelayNickOnlineButton->isEnabled());
    Type(form.DCCRelayNickText, "Friend");

    form.DCCRelayNickOnlineButton->click();
    EXPECT_TRUE(client.TakeSent().isEmpty()) << "nothing is sent while disconnected";
    // With the nickname left at Nickname, Connect brings up this window, as the last test of this
    // file shows, so another one is typed before connecting.
    Type(form.Nickname, "Tester");
    client.ConnectAndRegister();
    form.DCCRelayNickOnlineButton->click();
    EXPECT_EQ(client.TakeSent(), QStringList{"whois Friend"});

    form.DCCRelayCheck->click();
    EXPECT_FALSE(form.DCCRelayNickText->isEnabled());
    EXPECT_FALSE(form.DCCRelayNickOnlineButton->isEnabled());
}

TEST_F(PrefsFormTest, OptionButtonsExcludeEachOther) {
    // The exclusion has to reach the working copy too: choosing one option clears the other's flag
    // there and not just its dot in the window.
    form.UseCTCPOption->click();
    EXPECT_TRUE(C().prefs.UseCTCPOption);
    EXPECT_FALSE(C().prefs.UseMSGOption);
    EXPECT_FALSE(form.UseMSGOption->isChecked());
}

TEST_F(PrefsFormTest, ChoosingAnotherProfileRewritesTheMarkerAtOnce) {
    // The second profile is written after the form was filled, so LoadWindow has to run again
    // before the list holds both. The marker starts out naming the default profile, so the later
    // check can tell that it was rewritten.
    ASSERT_TRUE(C().profiles.WriteDefaultProfile("Other.ini"));
    ASSERT_TRUE(C().profiles.WriteMarkerFile("Default EFNet.ini"));
    C().prefsWindow.LoadWindow();
    ASSERT_EQ(form.IniCombo->count(), 2);
    ASSERT_EQ(form.IniCombo->currentText(), "Default EFNet.ini");
    Type(form.Nickname, "Unsaved");

    form.IniCombo->setFocus();
    // A key press counts as a user's choice in a combo box; setCurrentIndex would change the entry
    // without raising the activated signal. One step down leads from Default EFNet.ini to
    // Other.ini.
    QTest::keyClick(form.IniCombo, Qt::Key_Down);
    EXPECT_EQ(form.IniCombo->currentText(), "Other.ini");
    EXPECT_EQ(Marker(), "Other.ini\r\n");
    EXPECT_EQ(C().general.CurrentIniFile, "Other.ini");
    EXPECT_EQ(C().view.Caption.Text(), "Gleaner v2.0.0 - Other");
    EXPECT_EQ(form.Nickname->text(), "Nickname") << "the chosen profile overwrites edits";
}

TEST_F(PrefsFormTest, CancelDropsEditsAndReopeningShowsTheSavedNickname) {
    C().prefsWindow.PreferencesButtonClick();
    EXPECT_TRUE(form.isVisible());
    Type(form.Nickname, "Unsaved");
    // The default profile has four channels, so this makes five; four after reopening shows that
    // the addition was dropped.
    AddChannel("extra");
    form.btnCancel->click();
    EXPECT_FALSE(form.isVisible());

    C().prefsWindow.PreferencesButtonClick();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.Nickname->text(), "Nickname");
    EXPECT_EQ(Channels().size(), 4);
    EXPECT_EQ(C().prefs.Nickname, "Nickname");
}

TEST_F(PrefsFormTest, CancelStartsAgainFromBuiltInValuesAndTheProfile) {
    // A profile with few keys: the window made anew takes the rest from its built-in values.
    WriteProfile("Sparse.ini", "nick=Sparse\r\nchannel=#s\r\n");
    // The two ways to leave without saving. Both go through the same checks, so neither may keep
    // an edit that the other drops.
    const std::function<void()> closings[] = {[this] { form.btnCancel->click(); },
                                              [this] { form.close(); }};
    for (const auto& close : closings) {
        // A plain load overwrites only what the profile sets. Sparse.ini has a nickname and a
        // channel, so the version is still the text of the profile before. It becomes empty only
        // after the closing below, which puts back the built-in values before the profile's own.
        C().general.CurrentIniFile = "Sparse.ini";
        C().prefsWindow.LoadWindow();
        ASSERT_EQ(form.IniCombo->currentText(), "Sparse.ini");
        ASSERT_EQ(C().general.Settings.version, "default") << "kept from the profile before";
        C().prefsWindow.PreferencesButtonClick();
        Type(form.VersionText, "Edited reply");
        Type(form.ServerName, "irc.edited");
        form.DCCRelayCheck->click();
        form.TabStrip1->setCurrentIndex(2);
        // This name is typed but never added, so it lives only in the field and in the
        // controller's Channel(); both have to be empty after the closing.
        Type(form.Channel, "pending");
        form.ChannelList->setCurrentRow(0);

        close();
        EXPECT_FALSE(form.isVisible());
        const PreferencesWorkingCopy& prefs = C().prefs;
        const Settings& settings = C().general.Settings;
        // Empty built-in texts do not all stay empty: the version does, while the server name is
        // filled in with irc.efnet.org, in the working copy and in the settings alike.
        EXPECT_EQ(prefs.VersionText, "");
        EXPECT_EQ(settings.version, "") << "the profile has no version: the built-in one";
        EXPECT_EQ(prefs.ServerName, "irc.efnet.org") << "repaired from the built-in empty text";
        EXPECT_EQ(settings.server, "irc.efnet.org");
        EXPECT_EQ(prefs.DCCRelayCheck, 0);
        EXPECT_EQ(settings.dccrelay, 0);
        EXPECT_EQ(prefs.chkPassive, 0) << "the profile has no passive key: built-in off";
        EXPECT_EQ(prefs.Nickname, "Sparse");
        EXPECT_EQ(prefs.ChannelList, QStringList{"#s"});
        EXPECT_EQ(prefs.DownloadPath, C().profiles.DefaultDownloadFolder());
        EXPECT_EQ(form.VersionText->text(), "");
        EXPECT_EQ(form.Channel->text(), "");
        EXPECT_EQ(C().prefsWindow.Channel(), "");
        EXPECT_EQ(form.ChannelList->currentRow(), -1);
        EXPECT_EQ(form.TabStrip1->currentIndex(), 0);
        EXPECT_EQ(form.IniCombo->currentText(), "Sparse.ini");

        // Back to a profile that sets the version, for the next way of closing.
        C().general.CurrentIniFile = "Default EFNet.ini";
        C().prefsWindow.LoadWindow();
    }
}

TEST_F(PrefsFormTest, FailedSaveKeepsTheWindowOpenWithTheEdits) {
    // A folder in the profile's place makes the write fail even for root.
    ASSERT_TRUE(QFile::remove(C().profiles.ProfilePath("Default EFNet.ini")));
    ASSERT_TRUE(QDir(C().general.DataFolder).mkdir("Default EFNet.ini"));
    // A marker naming another profile shows whether the failed save rewrote it.
    ASSERT_TRUE(C().profiles.WriteMarkerFile("Elsewhere.ini"));
    // The window is opened before the edit because LoadWindow or a later opening shows the saved
    // nickname and would overwrite it.
    C().prefsWindow.PreferencesButtonClick();
    Type(form.Nickname, "Unsaved");
    form.CloseButton->click();

    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.Nickname->text(), "Unsaved");
    // The working copy keeps the edit while the settings in use keep the old nickname, so a failed
    // save does not apply it and the user can try again.
    EXPECT_EQ(C().prefs.Nickname, "Unsaved");
    EXPECT_EQ(C().general.Settings.nick, "Nickname");
    EXPECT_EQ(Marker(), "Elsewhere.ini\r\n");
    // On an empty log the index would be -1, for which value() gives an empty string, so the check
    // fails without reading outside the list.
    EXPECT_EQ(client.LogMessages().value(client.LogMessages().size() - 1),
              "Could not save profile Default EFNet.ini");
}

TEST_F(PrefsFormTest, SaveAndCloseWritesTheProfileAndAppliesIt) {
    C().prefsWindow.PreferencesButtonClick();
    Type(form.Nickname, "Saver");
    Type(form.ServerName, "irc.example.org");
    Type(form.ServerPort, "7000");
    Type(form.TimeBetweenCommandsText, "1000");
    RemoveAllChannels();
    AddChannel("mine");
    Type(form.ChannelBotText, "bot");
    form.CloseButton->click();

    EXPECT_FALSE(form.isVisible());
    const Settings& settings = C().general.Settings;
    EXPECT_EQ(settings.nick, "Saver");
    EXPECT_EQ(settings.server, "irc.example.org");
    EXPECT_EQ(settings.port, 7000);
    EXPECT_EQ(settings.commandpause, 1000);
    // The new pause takes effect with the save and not at the next start: a commandpause of 1000
    // gives a counter of 101.
    EXPECT_EQ(C().commands.PauseCounter(), 101);
    EXPECT_EQ(settings.ChannelNames, QStringList{"#mine"});
    QFile file(C().profiles.ProfilePath("Default EFNet.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    // The channel line comes first and joins the name and its bot text with a space. The searches
    // below begin with the line break before the key, so that port= cannot match at the end of a
    // longer key.
    EXPECT_TRUE(saved.startsWith("channel=#mine bot\r\nmsgoption=True\r\n"));
    EXPECT_TRUE(saved.contains("\r\nnick=Saver\r\n"));
    EXPECT_TRUE(saved.contains("\r\nport=7000\r\n"));
    EXPECT_TRUE(saved.contains("\r\ncommandpause=1000\r\n"));
}

// The TLS box sits beside the port and changes nothing but itself; the profile gets its line
// only while it is on.
TEST_F(PrefsFormTest, TheTlsBoxBesideThePortIsSavedOnlyWhileOn) {
    C().prefsWindow.PreferencesButtonClick();
    ASSERT_NE(form.chkTls, nullptr);
    EXPECT_EQ(form.chkTls->parentWidget(), form.ServerPort->parentWidget());
    EXPECT_FALSE(form.chkTls->isChecked());
    const QString port = form.ServerPort->text();
    const QString path = C().profiles.ProfilePath("Default EFNet.ini");
    // The box starts off, so the first click turns it on and the second turns it off again. Saving
    // hides the window; opening it at the end of the pass shows that the saved state comes back
    // and makes it ready for the next click.
    for (const bool on : {true, false}) {
        QTest::mouseClick(form.chkTls, Qt::LeftButton);
        EXPECT_EQ(form.chkTls->isChecked(), on);
        EXPECT_EQ(C().prefs.chkTls, on ? 1 : 0);
        EXPECT_EQ(form.ServerPort->text(), port);
        form.CloseButton->click();
        EXPECT_EQ(C().general.Settings.tls, on);
        EXPECT_EQ(C().general.Settings.port, port.toInt());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Only the key is searched for, without a value: while the box is off the whole line has
        // to be missing, so tls=0 would fail as well.
        EXPECT_EQ(file.readAll().contains("\r\ntls="), on);
        C().prefsWindow.PreferencesButtonClick();
        EXPECT_EQ(form.chkTls->isChecked(), on);
    }
}

// The login fields are saved like the others; the password shows as dots only, and every field
// of the login fits its tab of the fixed-size window.
TEST_F(PrefsFormTest, TheLoginIsSavedAndThePasswordShowsAsDots) {
    C().prefsWindow.PreferencesButtonClick();
    // The tab with the login fields has to be the current one, because currentWidget() below
    // supplies the area they are measured against.
    form.TabStrip1->setCurrentIndex(0);
    Type(form.SaslAccountText, "labuser");
    Type(form.SaslPasswordText, "s3cret");
    Type(form.TlsCertFileText, "/home/user/client.pem");
    EXPECT_EQ(form.SaslPasswordText->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(form.SaslPasswordText->displayText().contains("s3cret"));
    QWidget* tab = form.TabStrip1->currentWidget();
    // The casts give the braced list a single element type; the compiler cannot deduce one from
    // pointers to different widget classes.
    for (QWidget* field :
         {static_cast<QWidget*>(form.SaslAccountText), static_cast<QWidget*>(form.SaslPasswordText),
          static_cast<QWidget*>(form.TlsCertFileText),
          static_cast<QWidget*>(form.chkSaslRequired)}) {
        // A widget's own position is relative to its direct parent, which need not be the tab, so
        // its corner is mapped into the tab's coordinates before the two areas are compared.
        const QRect place(field->mapTo(tab, QPoint(0, 0)), field->size());
        EXPECT_TRUE(tab->rect().contains(place)) << field->objectName().toStdString();
        // A caption that wraps needs the height of its lines at the width it was given.
        const int needed = field->hasHeightForWidth() ? field->heightForWidth(field->width())
                                                      : field->minimumSizeHint().height();
        EXPECT_GE(field->height(), needed) << field->objectName().toStdString();
    }
    form.chkSaslRequired->click();
    form.CloseButton->click();

    const Settings& settings = C().general.Settings;
    EXPECT_EQ(settings.saslaccount, "labuser");
    EXPECT_EQ(settings.saslpassword, "s3cret");
    EXPECT_EQ(settings.tlscertfile, "/home/user/client.pem");
    EXPECT_TRUE(settings.saslrequired);
    QFile file(C().profiles.ProfilePath("Default EFNet.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    // Flags are not all spelled alike in a profile: saslrequired is written as 1, while msgoption,
    // in the save test above, is written as True.
    for (const char* line :
         {"\r\nsaslaccount=labuser\r\n", "\r\nsaslpassword=s3cret\r\n", "\r\nsaslrequired=1\r\n",
          "\r\ntlscertfile=/home/user/client.pem\r\n"}) {
        EXPECT_TRUE(saved.contains(line)) << line;
    }
}

TEST_F(PrefsFormTest, SaveWithoutAnyProfileListedUsesTheDefaultName) {
    // With the file gone and no current name, LoadWindow finds nothing to list. The save then has
    // no name to write to and falls back to Default EFNet.ini, which also goes into the marker and
    // the list.
    QFile::remove(C().profiles.ProfilePath("Default EFNet.ini"));
    C().general.CurrentIniFile.clear();
    C().prefsWindow.LoadWindow();
    ASSERT_EQ(form.IniCombo->count(), 0);
    Type(form.Nickname, "Lonely");
    form.CloseButton->click();
    EXPECT_EQ(C().general.CurrentIniFile, "Default EFNet.ini");
    EXPECT_EQ(Marker(), "Default EFNet.ini\r\n");
    EXPECT_EQ(C().general.Settings.nick, "Lonely");
    EXPECT_EQ(form.IniCombo->currentText(), "Default EFNet.ini");
}

TEST_F(PrefsFormTest, EveryTabCaptionShowsWholeWithRoomAroundIt) {
    // The window is shown first because the tab bar gets its real width only once the layout has
    // run.
    form.show();
    QTabBar* bar = form.TabStrip1->tabBar();
    ASSERT_EQ(bar->count(), 6);
    EXPECT_LE(bar->sizeHint().width(), bar->width()) << "no tab is squeezed";
    for (int i = 0; i < bar->count(); ++i) {
        const int text = bar->fontMetrics().horizontalAdvance(bar->tabText(i));
        // Each tab needs its caption's width plus at least 6 pixels. The next check catches a tab
        // that is wide enough but runs past the right end of the bar.
        EXPECT_GE(bar->tabRect(i).width(), text + 6) << bar->tabText(i).toStdString();
        EXPECT_LE(bar->tabRect(i).right(), bar->rect().right()) << bar->tabText(i).toStdString();
    }
}

// What a user types is what is saved: number fields take digits only, nicknames no more
// characters than are kept.
TEST_F(PrefsFormTest, FieldsTakeOnlyWhatIsSaved) {
    struct Case {
        QLineEdit* edit;
        const char* typed;
        const char* shown;
    };
    // Characters that do not fit are dropped one by one while the rest go in: 66a6-7 and its space
    // leave 6667, and 1234567 stops after five digits. Nicknames stop after nine characters, so
    // Gleaner_newcomer becomes Gleaner_n. The port is typed twice, and the second text, 12345, is
    // the one the save finds.
    const Case cases[] = {
        {form.ServerPort, "66a6-7 ", "6667"},
        {form.ServerPort, "1234567", "12345"},
        {form.TimeBetweenCommandsText, "1,500ms", "1500"},
        {form.Nickname, "Gleaner_newcomer", "Gleaner_n"},
        {form.DCCRelayNickText, "RelayFriend42", "RelayFrie"},
    };
    form.DCCRelayCheck->click();  // the relay nickname takes input only while relay is on
    for (const Case& c : cases) {
        Type(c.edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(c.edit->text(), c.shown) << c.typed;
    }
    form.CloseButton->click();
    EXPECT_EQ(C().general.Settings.port, 12345);
    EXPECT_EQ(C().general.Settings.commandpause, 1500);
    EXPECT_EQ(C().general.Settings.nick, "Gleaner_n");
    EXPECT_EQ(C().general.Settings.dccrelaynick, "RelayFrie");
}

TEST_F(PrefsFormTest, DeleteKeyRemovesTheSelectedChannel) {
    RemoveAllChannels();
    AddChannel("one");
    AddChannel("two");
    form.ChannelList->setCurrentRow(1);
    // The first press removes #two and leaves row 0 selected, so the second removes #one without a
    // new selection. The third meets an empty list and must do nothing.
    QTest::keyClick(form.ChannelList, Qt::Key_Delete);
    EXPECT_EQ(Channels(), QStringList{"#one"});
    QTest::keyClick(form.ChannelList, Qt::Key_Delete);
    EXPECT_TRUE(Channels().isEmpty());
    QTest::keyClick(form.ChannelList, Qt::Key_Delete);
    EXPECT_TRUE(Channels().isEmpty()) << "nothing left to remove";
}

// A newcomer sent to the preferences by Connect still sees the Connect button.
TEST_F(PrefsFormTest, TheWindowOpensBelowTheMainWindowsButtons) {
    MainForm main(C().view, C().general.Settings);
    main.move(40, 30);
    main.show();
    // Pending events run first, so that the main window and its buttons have their places before
    // the preferences open.
    QApplication::processEvents();
    // A nickname still at Nickname makes Connect open the preferences, which is how the window
    // gets shown here.
    C().prefs.Nickname = QStringLiteral("Nickname");
    C().link.ConnectButtonClick();
    ASSERT_TRUE(form.isVisible());
    for (QWidget* button : {static_cast<QWidget*>(main.ConnectButton),
                            static_cast<QWidget*>(main.PreferencesButton)}) {
        // The frame of a top-level window, title bar included, is given in screen coordinates, so
        // the button is mapped to the screen before the two are compared.
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_FALSE(form.frameGeometry().intersects(onScreen))
            << button->objectName().toStdString();
    }
}
