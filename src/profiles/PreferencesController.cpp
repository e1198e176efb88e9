#include "profiles/PreferencesController.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "platform/FileProbes.h"
#include "profiles/DefaultProfile.h"
#include "profiles/ProfileValues.h"
#include "session/Client.h"

namespace {

constexpr int kTabCount = 6;
constexpr int kChannelsTab = 3;

// Commas separate channels in a JOIN and blanks separate a channel from its filter in the
// profile, so neither can be part of a name.
bool IsAcceptableChannelText(const QString& text) {
    static const QRegularExpression blank(QStringLiteral("\\s"));
    return !text.isEmpty() && !text.contains(QLatin1Char(',')) && !text.contains(blank);
}

}  // namespace

PreferencesController::PreferencesController(Client& client)
    : Folders(client.prefs.DownloadPath, QDir::homePath()), client_(client) {
    connect(&client_.profiles, &Profiles::ProfileLoaded, this,
            &PreferencesController::ClearChannelSelection);
    connect(&client_.profiles, &Profiles::FieldsChanged, this, &PreferencesController::Changed);
    connect(&Folders, &FolderLists::Changed, this, &PreferencesController::Changed);
    connect(&client_, &Client::ShowPreferencesRequested, this,
            &PreferencesController::ShowRequested);
}

void PreferencesController::LoadAtStartUp() {
    Profiles& profiles = client_.profiles;
    if (!FileExists(profiles.MarkerPath())) {
        profiles.WriteDefaultProfile(kDefaultProfileName);
    }
    const QString marked = profiles.ReadMarkerFile();
    client_.general.CurrentIniFile = marked;
    LoadWindow();
    SelectIniEntryExactly(marked);
}

void PreferencesController::LoadWindow() {
    IniCombo.Clear();
    iniIndex_ = -1;
    AddINIFilesToComboBox(client_.general.DataFolder, QStringLiteral("*.ini"));
    Folders.ListVolumes();
    Folders.ShowFolder(client_.prefs.DownloadPath);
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
        if (name.compare(client_.general.CurrentIniFile, Qt::CaseInsensitive) == 0) {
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
    const QString& path = client_.general.Settings.path;
    Folders.ShowFolder(path.isEmpty() ? client_.DefaultDownloadFolder() : path);
    emit ShowRequested();
}

void PreferencesController::IniComboClick(int index) {
    if (index < 0 || index >= IniCombo.Count()) {
        return;
    }
    iniIndex_ = index;
    const QString name = IniCombo.Item(index);
    client_.profiles.WriteMarkerFile(name);
    client_.general.CurrentIniFile = name;
    client_.profiles.SetProfileCaption();
    client_.profiles.LoadProfile();
    emit Changed();
}

QString PreferencesController::NameToSaveUnder() {
    if (iniIndex_ >= 0) {
        return IniCombo.Item(iniIndex_);
    }
    QString& current = client_.general.CurrentIniFile;
    if (!IsProfileFileName(current)) {
        current = kDefaultProfileName;
    }
    return current;
}

void PreferencesController::CloseButtonClick() {
    const QString name = NameToSaveUnder();
    client_.profiles.SetProfileCaption();
    if (!client_.profiles.SaveProfile(name)) {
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
}

void PreferencesController::CancelButtonClick() {
    // The window is discarded and made anew: built-in field values first, then the current
    // profile loads over them, so edits to keys the profile lacks are gone too.
    PreferencesWorkingCopy& prefs = client_.prefs;
    prefs = PreferencesWorkingCopy{};
    prefs.DownloadPath = client_.DefaultDownloadFolder();
    channel_.clear();
    ClearChannelSelection();
    LoadWindow();
    emit HideRequested();
}

void PreferencesController::TabStripClick(int tab) {
    if (tab < 1 || tab > kTabCount) {
        return;
    }
    selectedTab_ = tab;
    if (tab == kChannelsTab && !client_.prefs.ChannelList.isEmpty()) {
        SelectChannel(0);
    }
    emit Changed();
}

void PreferencesController::SetText(QString PreferencesWorkingCopy::*field, const QString& text) {
    client_.prefs.*field = text;
    emit Changed();
}

void PreferencesController::SetCheck(std::int16_t PreferencesWorkingCopy::*field,
                                     std::int16_t value) {
    client_.prefs.*field = value;
    emit Changed();
}

void PreferencesController::UseMSGOptionClick() {
    client_.prefs.SetUseMSGOption(true);
    emit Changed();
}

void PreferencesController::UseCTCPOptionClick() {
    client_.prefs.SetUseCTCPOption(true);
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
    QStringList& channels = client_.prefs.ChannelList;
    if (!channels.contains(name, Qt::CaseInsensitive)) {
        QStringList& filters = client_.general.ChannelBotTexts;
        filters.resize(channels.size());
        channels << name;
        filters << kDefaultFilter;
        SelectChannel(static_cast<int>(channels.size()) - 1);
    }
    channel_.clear();
    emit Changed();
}

void PreferencesController::RemoveChannelButtonClick() {
    QStringList& channels = client_.prefs.ChannelList;
    if (channelIndex_ < 0 || channelIndex_ >= channels.size()) {
        return;
    }
    QStringList& filters = client_.general.ChannelBotTexts;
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
    QStringList& filters = client_.general.ChannelBotTexts;
    if (channelIndex_ >= 0 && channelIndex_ < client_.prefs.ChannelList.size()) {
        if (filters.size() <= channelIndex_) {
            filters.resize(client_.prefs.ChannelList.size());
        }
        filters[channelIndex_] = text;
    }
    emit Changed();
}

void PreferencesController::ChannelBotTextGotFocus() {
    if (channelIndex_ < 0 && !client_.prefs.ChannelList.isEmpty()) {
        ChannelListClick(0);
    }
}

void PreferencesController::TrackQueuesClick(std::int16_t value) {
    PreferencesWorkingCopy& prefs = client_.prefs;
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
    return client_.prefs.DCCRelayCheck == 1;
}

void PreferencesController::DCCRelayNickOnlineButtonClick() {
    client_.commands.SendServerCommand(QStringLiteral("whois ") + client_.prefs.DCCRelayNickText);
}

void PreferencesController::SelectChannel(int index) {
    if (index < 0 || index >= client_.prefs.ChannelList.size()) {
        return;
    }
    channelIndex_ = index;
    const QStringList& filters = client_.general.ChannelBotTexts;
    channelBotText_ = index < filters.size() ? filters[index] : QString();
}

void PreferencesController::ClearChannelSelection() {
    channelIndex_ = -1;
    channelBotText_.clear();
}
