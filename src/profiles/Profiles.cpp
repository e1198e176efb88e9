/*
 * Loads, repairs, saves and applies profiles, and keeps the marker file that names the one to open
 * at start-up. On loading, ReadLines fills the working copy, ValidatePreferences repairs it and
 * ApplyPreferences copies it into general_.Settings. Saving writes the repaired copy and then
 * loads the file again, so saved edits take effect by the same path as a chosen profile. Channel
 * names sit in prefs_.ChannelList and their filters in general_.ChannelBotTexts, matched by index,
 * so a change to one list must keep the other in step.
 */
#include "profiles/Profiles.h"

#include <algorithm>

#include "platform/FileProbes.h"
#include "profiles/DefaultProfile.h"
#include "profiles/PreferencesWorkingCopy.h"
#include "profiles/ProfileValues.h"
#include "profiles/SettingsTable.h"
#include "profiles/TextLineFiles.h"
#include "session/AppLog.h"
#include "session/CommandRoads.h"
#include "session/General.h"
#include "session/MainViewState.h"

namespace {

QString Line(const SettingRow& row, const QString& value) {
    return QLatin1String(row.key) + value;
}

}  // namespace

Profiles::Profiles(General& general, PreferencesWorkingCopy& prefs, WindowTexts& texts,
                   WindowPlacement& placement, AppLog& log, CommandRoads& commands,
                   QString defaultDownloadFolder)
    : general_(general),
      prefs_(prefs),
      texts_(texts),
      placement_(placement),
      log_(log),
      commands_(commands),
      defaultDownloadFolder_(std::move(defaultDownloadFolder)) {}

QString Profiles::DataFilePath(const QString& name) const {
    // Without a data folder the path would land in the file system's root: refuse instead.
    const QString& folder = general_.DataFolder;
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
}

QString Profiles::ProfilePath(const QString& name) const {
    return IsProfileFileName(name) ? DataFilePath(name) : QString();
}

QString Profiles::MarkerPath() const {
    return DataFilePath(kMarkerFileName);
}

bool Profiles::WriteMarkerFile(const QString& name) {
    return IsProfileFileName(name) && WriteTextLines(MarkerPath(), {name});
}

QString Profiles::ReadMarkerFile() const {
    const std::optional<QStringList> lines = ReadTextLines(MarkerPath());
    if (!lines || lines->isEmpty()) {
        return {};
    }
    const QString name = FirstField(lines->first());
    // The marker may have been edited by hand, so the name is checked again; an empty result makes
    // LoadProfile do nothing.
    return IsProfileFileName(name) ? name : QString();
}

void Profiles::SetProfileCaption() {
    const QString& name = general_.CurrentIniFile;
    // Drops the four characters of ".ini": "Default EFNet.ini" has 17, so 13 stay. The lower bound
    // of 0 covers an empty current name, since a negative length would mean the whole text.
    texts_.Caption.SetText(general_.AppVersionText + QStringLiteral(" - ") +
                           name.left(std::max<qsizetype>(0, name.size() - 4)));
}

bool Profiles::WriteDefaultProfile(const QString& name) {
    // The marker is written only after the profile. If the profile fails, the marker stays missing
    // and LoadAtStartUp tries again at the next start.
    return WriteTextLines(ProfilePath(name), DefaultProfileLines(defaultDownloadFolder_)) &&
           WriteMarkerFile(name);
}

// The reload at the end reads general_.CurrentIniFile and not name, so the caller must make name
// current first, as CloseButtonClick does.
bool Profiles::SaveProfile(const QString& name) {
    ValidatePreferences();
    FillEmptyFilters();
    // The marker follows only a written profile, and a failure keeps the edits for another try.
    if (!WriteTextLines(ProfilePath(name), SavedLines())) {
        log_.AddToLog(QStringLiteral("Could not save profile ") + name);
        return false;
    }
    // As when a profile is chosen: a marker that cannot be written only means that the next
    // start-up begins with another profile.
    static_cast<void>(WriteMarkerFile(name));
    // A copy, because LoadProfile overwrites general_.Settings and the comparison needs the old
    // values.
    const ::Settings before = general_.Settings;
    LoadProfile();
    NoteChangesForNextConnect(before);
    return true;
}

// Changes one text setting in the working copy, the live settings and the current profile's file,
// without saving other unsaved edits from the window. A key that is unknown or whose field is not
// a text is ignored.
void Profiles::StoreTextSetting(const QString& key, const QString& value) {
    const SettingRow* row = FindSettingRow(key);
    if (!row || !std::holds_alternative<QString PreferencesWorkingCopy::*>(row->field)) {
        return;
    }
    prefs_.*std::get<QString PreferencesWorkingCopy::*>(row->field) = value;
    ApplySetting(*row, prefs_, general_.Settings);
    const QString& name = general_.CurrentIniFile;
    const QString path = ProfilePath(name);
    std::optional<QStringList> lines = path.isEmpty() ? std::nullopt : ReadTextLines(path);
    if (lines) {
        // Every line with this key goes, duplicates included, so at most one line for it remains
        // after the append below.
        lines->removeIf([row](const QString& text) {
            const std::optional<ProfileLine> line = SplitProfileLine(text);
            return line && line->key == QLatin1String(row->key);
        });
        if (!LeftOutOfSavedProfile(*row, value)) {
            lines->append(Line(*row, value));
        }
    }
    // Reached with no lines when the name is refused or the file cannot be read. The new value
    // still holds for this run; only the file lacks it.
    if (!lines || !WriteTextLines(path, *lines)) {
        log_.AddToLog(QStringLiteral("Could not save profile ") + name);
    }
    emit FieldsChanged();
}

namespace {

// The settings read only when connecting: the server's address, the nickname registered with and
// the channels joined after the welcome.
struct ConnectSetting {
    const char* name;
    bool (*changed)(const Settings& before, const Settings& now);
};

const ConnectSetting kConnectSettings[] = {
    {"server", [](const Settings& b, const Settings& n) { return b.server != n.server; }},
    {"port", [](const Settings& b, const Settings& n) { return b.port != n.port; }},
    {"TLS", [](const Settings& b, const Settings& n) { return b.tls != n.tls; }},
    {"nickname", [](const Settings& b, const Settings& n) { return b.nick != n.nick; }},
    {"channels",
     [](const Settings& b, const Settings& n) { return b.ChannelNames != n.ChannelNames; }},
};

}  // namespace

void Profiles::NoteChangesForNextConnect(const ::Settings& before) {
    if (!commands_.Connected()) {
        return;
    }
    QStringList waiting;
    for (const ConnectSetting& setting : kConnectSettings) {
        // Changing the port and the nickname, for example, logs "port, nickname", in table order.
        if (setting.changed(before, general_.Settings)) {
            waiting << QLatin1String(setting.name);
        }
    }
    if (!waiting.isEmpty()) {
        log_.AddToLog(QStringLiteral("Saved. These changes take effect at the next Connect: ") +
                      waiting.join(QStringLiteral(", ")));
    }
}

void Profiles::FillEmptyFilters() {
    QStringList& filters = general_.ChannelBotTexts;
    // Only ever grows the list, so that filters[i] below is in range: with three channels and one
    // filter it becomes three long, and the two new empty entries turn into "dcc".
    filters.resize(std::max(filters.size(), prefs_.ChannelList.size()));
    for (qsizetype i = 0; i < prefs_.ChannelList.size(); ++i) {
        if (filters[i].isEmpty()) {
            filters[i] = kDefaultFilter;
        }
    }
}

QStringList Profiles::SavedLines() const {
    const WindowPlacement::Geometry geometry = placement_.WindowGeometry();
    QStringList lines;
    for (const SettingRow& row : kSettingRows) {
        if (row.kind != SettingKind::Channel) {
            // Geometry is handed over separately because it comes from the main window and is not
            // a field of the working copy.
            const QString value = SavedValue(row, prefs_, geometry);
            if (!LeftOutOfSavedProfile(row, value)) {
                lines << Line(row, value);
            }
            continue;
        }
        for (qsizetype i = 0; i < prefs_.ChannelList.size(); ++i) {
            // One line for each channel, so the single Channel row can give many lines or none.
            // Beyond the end of the filters, value(i) gives an empty text instead of failing.
            lines << Line(
                row, prefs_.ChannelList[i] + QLatin1Char(' ') + general_.ChannelBotTexts.value(i));
        }
    }
    return lines;
}

void Profiles::LoadProfile(WindowPlace place) {
    const QString& name = general_.CurrentIniFile;
    const QString path = ProfilePath(name);
    if (name.isEmpty() || !FileExists(path)) {
        return;
    }
    const std::optional<QStringList> lines = ReadTextLines(path);
    if (!lines) {
        return;
    }
    // Cleared only once the file has been read, so a failed read leaves the present channels
    // alone. Both lists go together because ReadChannelLine appends to both.
    prefs_.ChannelList.clear();
    general_.ChannelBotTexts.clear();
    ReadLines(*lines, place);
    ValidatePreferences();
    ApplyPreferences();
    SetProfileCaption();
    emit ProfileLoaded();
    emit FieldsChanged();
}

void Profiles::ReadLines(const QStringList& lines, WindowPlace place) {
    // Starts from the window's present geometry, so that parts the profile does not mention stay
    // as they are.
    WindowPlacement::Geometry geometry = placement_.WindowGeometry();
    bool geometryRead = false;
    // A profile without a key added later means that key's default.
    for (const SettingRow& row : kSettingRows) {
        if (AddedLater(row.kind)) {
            // This must run before the file's lines, or the defaults would replace values just
            // read. Other keys missing from the file keep what the working copy already holds,
            // which is why CancelButtonClick resets it before loading.
            ReadSetting(row, {}, prefs_, geometry);
        }
    }
    for (const QString& text : lines) {
        const std::optional<ProfileLine> line = SplitProfileLine(text);
        const SettingRow* row = line ? FindSettingRow(line->key) : nullptr;
        if (!row) {
            continue;
        }
        if (row->kind == SettingKind::Channel) {
            ReadChannelLine(line->value);
            continue;
        }
        ReadSetting(*row, line->value, prefs_, geometry);
        geometryRead = geometryRead || row->kind == SettingKind::Geometry;
    }
    // The window is moved once, after all lines are read, and not at all when the profile holds no
    // geometry or the caller asked for AsItIs.
    if (geometryRead && place == WindowPlace::FromProfile) {
        placement_.SetWindowGeometry(geometry);
    }
}

void Profiles::ReadChannelLine(const QString& value) {
    const qsizetype space = value.indexOf(QLatin1Char(' '));
    if (space == 0 || value.isEmpty()) {
        return;  // no name to join
    }
    // With no blank, space is -1 and left() returns the whole value: "#linux" gets the filter
    // "dcc". "#linux iso dvd" splits into "#linux" and "iso dvd", as only the first blank
    // separates.
    prefs_.ChannelList << value.left(space);
    general_.ChannelBotTexts << (space < 0 ? kDefaultFilter : value.mid(space + 1));
}

void Profiles::ValidatePreferences() {
    // SaveProfile validates before SavedLines reads the geometry, so the restore is requested
    // ahead of that reading.
    if (placement_.Minimised) {
        placement_.RequestRestore();
    }
    for (const SettingRow& row : kSettingRows) {
        RepairSetting(row, prefs_, defaultDownloadFolder_);
    }
    // Automatic requesting and resuming rely on queue tracking.
    if ((prefs_.chkAutoResume == 1 || prefs_.chkAutoRequest == 1) && prefs_.chkTrackQueues == 0) {
        // Only a value of exactly 1 in either box turns tracking on, and a tracking value of 2 is
        // left alone.
        prefs_.chkTrackQueues = 1;
    }
    emit FieldsChanged();
}

void Profiles::ApplyPreferences() {
    Settings& settings = general_.Settings;
    for (const SettingRow& row : kSettingRows) {
        ApplySetting(row, prefs_, settings);
    }
    // The filters need no copy here, since they are edited directly in general_.ChannelBotTexts.
    settings.ChannelNames = prefs_.ChannelList;
    // The profile's own server again: its login goes there.
    settings.withoutLogin = false;
    commands_.SetFullPause();
}
