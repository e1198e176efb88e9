#include "profiles/PreferencesController.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "platform/FileProbes.h"
#include "platform/Notifier.h"
#include "profiles/DefaultProfile.h"
#include "profiles/ProfileValues.h"
#include "profiles/Profiles.h"
#include "session/CommandRoads.h"
#include "session/General.h"

namespace {

constexpr int kTabCount = 6;
constexpr int kServerTab = 2;
constexpr int kChannelsTab = 3;

// Commas separate channels in a JOIN and blanks separate a channel from its filter in the
// profile, so neither can be part of a name.
bool IsAcceptableChannelText(const QString& text) {
    static const QRegularExpression blank(QStringLiteral("\\s"));
    return !text.isEmpty() && !text.contains(QLatin1Char(',')) && !text.contains(blank);
}

}  // namespace

PreferencesController::PreferencesController(Profiles& profiles, General& general,
                                             PreferencesWorkingCopy& prefs, CommandRoads& commands,
                                             Notifier& notifier)
    : Folders(prefs.DownloadPath, QDir::homePath()),
      profiles_(profiles),
      general_(general),
      prefs_(prefs),
      commands_(commands),
      notifier_(notifier) {
    connect(&Folders, &FolderLists::Changed, this, &PreferencesController::Changed);
}

bool PreferencesController::NicknameChosen() const {
    // "Nickname" is the default profile's stand-in for one.
    return !prefs_.Nickname.isEmpty() && prefs_.Nickname != QLatin1String("Nickname");
}

bool PreferencesController::PreferencesAllowConnect() {
    if (prefs_.Nickname == QLatin1String("Nickname")) {
        RefuseConnect(kServerTab, QStringLiteral("Please enter a nickname"), MessageIcon::None,
                      general_.AppName);
        return false;
    }
    if (prefs_.ChannelList.isEmpty()) {
        RefuseConnect(kChannelsTab, QStringLiteral("Please add channels you wish to join."),
                      MessageIcon::Information, QStringLiteral("Error"));
        return false;
    }
    return true;
}

void PreferencesController::RefuseConnect(int tab, const QString& text, MessageIcon icon,
                                          const QString& title) {
    // The window opens where the missing value is entered; the box after it, so that it opens
    // over the window and not behind it.
    TabStripClick(tab);
    emit ShowRequested();
    notifier_.MessageBox(text, icon, title);
}

void PreferencesController::LoadAtStartUp() {
    Profiles& profiles = profiles_;
    if (!FileExists(profiles.MarkerPath())) {
        // Without it no profile is listed, and the window keeps its built-in values.
        static_cast<void>(profiles.WriteDefaultProfile(kDefaultProfileName));
    }
    const QString marked = profiles.ReadMarkerFile();
    general_.CurrentIniFile = marked;
    LoadWindow();
    SelectIniEntryExactly(marked);
}

void PreferencesController::LoadWindow() {
    IniCombo.Clear();
    iniIndex_ = -1;
    AddINIFilesToComboBox(general_.DataFolder, QStringLiteral("*.ini"));
    Folders.ListVolumes();
    Folders.ShowFolder(prefs_.DownloadPath);
    selectedTab_ = 1;
    emit Changed();
}

void PreferencesController::AddINIFilesToComboBox(const QString& dirPath, const QString& fileSpec) {
    const QString trimmed = dirPath.trimmed();
    if (trimmed.isEmpty()) {
        return;  // no data folder: the root's files are no profiles
    }
    const QDir folder(WithFinalSlash(trimmed));
    // Regular files only: reading a pipe or a device named like a profile would block start-up.
    const QFileInfoList entries =
        folder.entryInfoList({fileSpec}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (!entry.isFile() || !IsProfileFileName(name)) {
            continue;
        }
        IniCombo.Append(name);
        if (name.compare(general_.CurrentIniFile, Qt::CaseInsensitive) == 0) {
            IniComboClick(IniCombo.Count() - 1);
        }
    }
}

void PreferencesController::SelectIniEntryExactly(const QString& name) {
    const int index = static_cast<int>(IniCombo.Items().indexOf(name));
    if (index >= 0 && index != iniIndex_) {
        IniComboClick(index);
    }
}

void PreferencesController::PreferencesButtonClick() {
    const QString& path = general_.Settings.path;
    Folders.ShowFolder(path.isEmpty() ? profiles_.DefaultDownloadFolder() : path);
    emit ShowRequested();
}

void PreferencesController::IniComboClick(int index) {
    if (index < 0 || index >= IniCombo.Count()) {
        return;
    }
    iniIndex_ = index;
    const QString name = IniCombo.Item(index);
    // A marker that cannot be written only means that the next start-up begins elsewhere.
    static_cast<void>(profiles_.WriteMarkerFile(name));
    general_.CurrentIniFile = name;
    profiles_.SetProfileCaption();
    profiles_.LoadProfile(loadPlace_);
    emit Changed();
}

QString PreferencesController::NameToSaveUnder() const {
    if (iniIndex_ >= 0) {
        return IniCombo.Item(iniIndex_);
    }
    const QString& current = general_.CurrentIniFile;
    return IsProfileFileName(current) ? current : kDefaultProfileName;
}

void PreferencesController::CloseButtonClick() {
    const QString name = NameToSaveUnder();
    // Without a selection the profile is saved under a name of its own, which becomes current.
    general_.CurrentIniFile = name;
    profiles_.SetProfileCaption();
    if (!profiles_.SaveProfile(name)) {
        return;  // the window stays open with the edits, to try again or cancel
    }
    if (iniIndex_ < 0) {
        // The profile saved without a selection is now a file: list and select it.
        iniIndex_ = static_cast<int>(IniCombo.Items().indexOf(name));
        if (iniIndex_ < 0) {
            IniCombo.Append(name);
            iniIndex_ = IniCombo.Count() - 1;
        }
    }
    emit Changed();
    emit HideRequested();
    // Made now, so that the first download finds it; told after the window is gone, so that
    // the box is not hidden behind it.
    if (const QString problem = MakeWritableFolder(general_.Settings.path); !problem.isEmpty()) {
        notifier_.MessageBox(QStringLiteral("The download folder cannot be used: ") + problem,
                             MessageIcon::Exclamation, QStringLiteral("Download folder"));
    }
}

void PreferencesController::CancelButtonClick() {
    // The window is discarded and made anew: built-in field values first, then the current
    // profile loads over them, so edits to keys the profile lacks are gone too.
    PreferencesWorkingCopy& prefs = prefs_;
    prefs = PreferencesWorkingCopy{};
    prefs.DownloadPath = profiles_.DefaultDownloadFolder();
    channel_.clear();
    ClearChannelSelection();
    loadPlace_ = Profiles::WindowPlace::AsItIs;
    LoadWindow();
    loadPlace_ = Profiles::WindowPlace::FromProfile;
    emit HideRequested();
}

void PreferencesController::TabStripClick(int tab) {
    if (tab < 1 || tab > kTabCount) {
        return;
    }
    selectedTab_ = tab;
    if (tab == kChannelsTab && !prefs_.ChannelList.isEmpty()) {
        SelectChannel(0);
    }
    emit Changed();
}

void PreferencesController::SetText(QString PreferencesWorkingCopy::*field, const QString& text) {
    prefs_.*field = text;
    emit Changed();
}

void PreferencesController::SetCheck(std::int16_t PreferencesWorkingCopy::*field,
                                     std::int16_t value) {
    prefs_.*field = value;
    emit Changed();
}

void PreferencesController::UseMSGOptionClick() {
    prefs_.SetUseMSGOption(true);
    emit Changed();
}

void PreferencesController::UseCTCPOptionClick() {
    prefs_.SetUseCTCPOption(true);
    emit Changed();
}

void PreferencesController::ChannelChange(const QString& text) {
    channel_ = text;
    emit Changed();
}

void PreferencesController::AddChannelButtonClick() {
    QString name = channel_;
    if (!IsAcceptableChannelText(name)) {
        return;
    }
    if (!name.startsWith(QLatin1Char('#'))) {
        name.prepend(QLatin1Char('#'));
    }
    QStringList& channels = prefs_.ChannelList;
    if (!channels.contains(name, Qt::CaseInsensitive)) {
        QStringList& filters = general_.ChannelBotTexts;
        filters.resize(channels.size());
        channels << name;
        filters << kDefaultFilter;
        SelectChannel(static_cast<int>(channels.size()) - 1);
    }
    channel_.clear();
    emit Changed();
}

void PreferencesController::RemoveChannelButtonClick() {
    QStringList& channels = prefs_.ChannelList;
    if (channelIndex_ < 0 || channelIndex_ >= channels.size()) {
        return;
    }
    QStringList& filters = general_.ChannelBotTexts;
    channels.removeAt(channelIndex_);
    if (channelIndex_ < filters.size()) {
        filters.removeAt(channelIndex_);
    }
    if (channels.isEmpty()) {
        ClearChannelSelection();
    } else {
        SelectChannel(0);
    }
    emit Changed();
}

void PreferencesController::ChannelListClick(int index) {
    SelectChannel(index);
    emit Changed();
}

void PreferencesController::ChannelBotTextChange(const QString& text) {
    channelBotText_ = text;
    QStringList& filters = general_.ChannelBotTexts;
    if (channelIndex_ >= 0 && channelIndex_ < prefs_.ChannelList.size()) {
        if (filters.size() <= channelIndex_) {
            filters.resize(prefs_.ChannelList.size());
        }
        filters[channelIndex_] = text;
    }
    emit Changed();
}

void PreferencesController::ChannelBotTextGotFocus() {
    if (channelIndex_ < 0 && !prefs_.ChannelList.isEmpty()) {
        ChannelListClick(0);
    }
}

void PreferencesController::TrackQueuesClick(std::int16_t value) {
    PreferencesWorkingCopy& prefs = prefs_;
    prefs.chkTrackQueues = value;
    if (value == 0) {
        prefs.chkAutoRequest = 0;
        prefs.chkAutoResume = 0;
    }
    emit Changed();
}

void PreferencesController::DCCRelayCheckClick(std::int16_t value) {
    SetCheck(&PreferencesWorkingCopy::DCCRelayCheck, value);
}

bool PreferencesController::RelayNickEnabled() const {
    return prefs_.DCCRelayCheck == 1;
}

void PreferencesController::DCCRelayNickOnlineButtonClick() {
    commands_.SendServerCommand(QStringLiteral("whois ") + prefs_.DCCRelayNickText);
}

void PreferencesController::SelectChannel(int index) {
    if (index < 0 || index >= prefs_.ChannelList.size()) {
        return;
    }
    channelIndex_ = index;
    const QStringList& filters = general_.ChannelBotTexts;
    channelBotText_ = index < filters.size() ? filters[index] : QString();
}

void PreferencesController::ClearChannelSelection() {
    channelIndex_ = -1;
    channelBotText_.clear();
}
