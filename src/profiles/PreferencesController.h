#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

#include "platform/Notifier.h"
#include "platform/ViewList.h"
#include "profiles/FolderLists.h"
#include "profiles/PreferencesWorkingCopy.h"
#include "profiles/Profiles.h"
#include "session/ConnectGuard.h"

class CommandRoads;
struct General;

// The preferences window without its widgets: the profile list, the channel editing, the
// dependent options and the download folder lists. PrefsForm mirrors it and forwards the user's
// actions; the fields themselves are the working copy. It also makes the Connect button's checks
// of the preferences, which end in showing the window.
class PreferencesController : public QObject, public ConnectGuard {
    Q_OBJECT
public:
    PreferencesController(Profiles& profiles, General& general, PreferencesWorkingCopy& prefs,
                          CommandRoads& commands, Notifier& notifier);

    // The Connect button's checks: a placeholder nickname or no channels refuse, show a message
    // box and then this window.
    bool PreferencesAllowConnect() override;
    // False while the nickname is missing or the default profile's stand-in.
    bool NicknameChosen() const;

    // Start-up: makes sure a marker file exists, takes the current profile from it, and creates
    // the hidden window, which loads that profile.
    void LoadAtStartUp();
    // The window's load event: lists the profiles (selecting the current one loads it), opens
    // the download folder in the folder lists and shows the first tab.
    void LoadWindow();
    // Lists the files in dirPath matching fileSpec; the one named CurrentIniFile, in any letter
    // case, is selected.
    void AddINIFilesToComboBox(const QString& dirPath, const QString& fileSpec);
    // Selects the entry spelled exactly so, unless it is already selected.
    void SelectIniEntryExactly(const QString& name);

    // Main window's Preferences button.
    void PreferencesButtonClick();
    void IniComboClick(int index);
    void CloseButtonClick();
    // "Cancel", and closing the window by its frame: unsaved edits are dropped.
    void CancelButtonClick();
    void TabStripClick(int tab);

    void SetText(QString PreferencesWorkingCopy::*field, const QString& text);
    void SetCheck(std::int16_t PreferencesWorkingCopy::*field, std::int16_t value);
    void UseMSGOptionClick();
    void UseCTCPOptionClick();

    void ChannelChange(const QString& text);
    void AddChannelButtonClick();
    void RemoveChannelButtonClick();
    void ChannelListClick(int index);
    void ChannelBotTextChange(const QString& text);
    void ChannelBotTextGotFocus();

    // A profile was read: no channel is selected any more.
    void ClearChannelSelection();

    void TrackQueuesClick(std::int16_t value);
    void DCCRelayCheckClick(std::int16_t value);
    void DCCRelayNickOnlineButtonClick();
    // "Save Offers" and "Save Log": the exports are the offers' work; the window only asks.
    void WriteOffersButtonClick() { emit ExportOffersRequested(); }
    void WriteLogButtonClick() { emit ExportLogRequested(); }

    ViewList IniCombo;
    int IniComboIndex() const { return iniIndex_; }
    int SelectedTab() const { return selectedTab_; }
    const QString& Channel() const { return channel_; }
    int ChannelListIndex() const { return channelIndex_; }
    const QString& ChannelBotText() const { return channelBotText_; }
    // The relay nickname and its "Online?" button work only while DCC relay is on.
    bool RelayNickEnabled() const;
    // The window's fields.
    const PreferencesWorkingCopy& Fields() const { return prefs_; }
    FolderLists Folders;

signals:
    // A field or the window's own state changed; the window mirrors it again.
    void Changed();
    void ShowRequested();
    void HideRequested();
    void ExportOffersRequested();
    void ExportLogRequested();

private:
    void SelectChannel(int index);
    // Shows the window on the tab of the missing value and says what is missing.
    void RefuseConnect(int tab, const QString& text, MessageIcon icon, const QString& title);
    QString NameToSaveUnder() const;

    Profiles& profiles_;
    General& general_;
    PreferencesWorkingCopy& prefs_;
    CommandRoads& commands_;
    Notifier& notifier_;
    int iniIndex_ = -1;
    // Where the main window goes when a profile loads: Cancel leaves it where the user put it.
    Profiles::WindowPlace loadPlace_ = Profiles::WindowPlace::FromProfile;
    int selectedTab_ = 1;
    QString channel_;
    int channelIndex_ = -1;
    QString channelBotText_;
};
