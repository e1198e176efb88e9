#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class AppLog;
class CommandRoads;
class WindowPlacement;
struct General;
struct Settings;
struct PreferencesWorkingCopy;
struct WindowTexts;

// Profile files in the data folder: the default profile, saving, loading with its repairs, and
// the marker file that names the current profile. Profiles are read into and written from the
// preferences working copy.
class Profiles : public QObject {
    Q_OBJECT
public:
    // The texts take the caption; the placement, the window's place and size. defaultDownloadFolder
    // ends in "/".
    Profiles(General& general, PreferencesWorkingCopy& prefs, WindowTexts& texts,
             WindowPlacement& placement, AppLog& log, CommandRoads& commands,
             QString defaultDownloadFolder);

    // Writes the default profile under that name and makes it current in the marker file;
    // false when either cannot be written.
    [[nodiscard]] bool WriteDefaultProfile(const QString& name);
    // Repairs the working copy, writes the profile and then the marker file, and loads it back.
    // When the profile cannot be written, logs it and leaves the marker file and the working copy
    // as they are; false then.
    [[nodiscard]] bool SaveProfile(const QString& name);
    // Reads the profile named by CurrentIniFile into the working copy and the settings. A name
    // that names no file loads nothing and leaves every field as it is. The main window takes
    // the profile's place and size, or stays where the user put it.
    enum class WindowPlace { FromProfile, AsItIs };
    void LoadProfile(WindowPlace place = WindowPlace::FromProfile);
    // Sets a text key in the working copy and the settings, and writes that one line into the
    // current profile's file: the window's other edits stay unsaved. Logs a file it cannot write.
    void StoreTextSetting(const QString& key, const QString& value);
    void ValidatePreferences();
    void ApplyPreferences();

    // The profile's path in the data folder; empty when there is no data folder or the name is
    // not a plain profile file name (IsProfileFileName).
    QString ProfilePath(const QString& name) const;
    // Empty when there is no data folder.
    QString MarkerPath() const;
    // Refuses names that are not plain profile file names.
    [[nodiscard]] bool WriteMarkerFile(const QString& name);
    // The profile name the marker file holds; empty when it is missing, empty, unreadable or not
    // a plain profile file name.
    QString ReadMarkerFile() const;
    // The main caption: the version text, " - " and CurrentIniFile without its ".ini".
    void SetProfileCaption();
    const QString& DefaultDownloadFolder() const { return defaultDownloadFolder_; }

signals:
    // Loading or repairing changed the working copy.
    void FieldsChanged();
    // A profile was read: the window's channel selection starts afresh.
    void ProfileLoaded();

private:
    QString DataFilePath(const QString& name) const;
    // An empty filter text is saved, and kept, as the default filter.
    void FillEmptyFilters();
    QStringList SavedLines() const;
    // Saved while connected: says which changes wait for the next Connect.
    void NoteChangesForNextConnect(const ::Settings& before);
    void ReadLines(const QStringList& lines, WindowPlace place);
    void ReadChannelLine(const QString& value);

    General& general_;
    PreferencesWorkingCopy& prefs_;
    WindowTexts& texts_;
    WindowPlacement& placement_;
    AppLog& log_;
    CommandRoads& commands_;
    const QString defaultDownloadFolder_;
};
