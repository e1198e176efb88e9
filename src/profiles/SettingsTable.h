#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <variant>

#include "profiles/PreferencesWorkingCopy.h"
#include "session/General.h"
#include "session/MainViewState.h"

// Every profile key, declared once: its place in the file, its default, how its value is read,
// repaired, applied and written, and the fields it fills. Loading, saving, the default profile,
// ApplyPreferences and the preferences window's bindings all go through this table.

// A nickname is cut to this many characters when it is saved; the window takes no more.
inline constexpr int kLongestNickname = 9;

// How a key's value is read, repaired, applied and written.
enum class SettingKind {
    Channel,    // "channel=": a name and its filter text, once per channel
    Truth,      // "True" or "False"; the two options exclude each other
    Text,       // the value as it stands
    Host,       // text; empty becomes the default
    Port,       // text that must read as 1..65535, else the default; applied as a number
    Folder,     // a folder with a final "/"; loading drops a doubled one
    Nickname,   // text; empty becomes the default, longer than 9 characters is cut
    RelayNick,  // as Nickname; written without leading blanks
    Pause,      // a number written in decimal, held to 200..12000; applied as a 16-bit number
    Check,      // a check value 0, 1 or 2
    CheckOn,    // a check value, applied as a truth value: on unless 0
    Geometry,   // the main window's position or size in twips; no field of its own
    Ignored,    // in the default profile only: never read, never saved
    Optional,   // text added after the first profiles: saved only when not empty, and not in the
                // default profile, so that profiles without it stay as they were
    OptionalSwitch,  // a check value added after the first profiles, applied as a truth value:
                     // saved only when on, and not in the default profile
};

// Keys added after the first profiles: a profile without one reads as if it held its default.
bool AddedLater(SettingKind kind);

using WindowGeometry = WindowPlacement::Geometry;

// The preferences field (or window measure) a key fills.
using WorkingField = std::variant<std::monostate, QString PreferencesWorkingCopy::*,
                                  std::int16_t PreferencesWorkingCopy::*,
                                  bool PreferencesWorkingCopy::*, int WindowGeometry::*>;
// The Settings field ApplyPreferences copies it to.
using SettingField = std::variant<std::monostate, QString Settings::*, std::int16_t Settings::*,
                                  bool Settings::*, int Settings::*>;

struct SettingRow {
    const char* key;  // with its "=", lower case
    // The default profile's value; the folder's default is the user's download folder.
    const char* defaultValue;
    SettingKind kind;
    // The preferences field's name, which is also its control's name in the window.
    const char* fieldName;
    WorkingField field;
    SettingField setting;
};

// In file order: the default profile's lines in this order; a saved profile leaves out the
// ignored keys.
extern const std::array<SettingRow, 35> kSettingRows;

// The row of a key (with its "=", any letter case); null when the key is unknown.
const SettingRow* FindSettingRow(const QString& key);
// The name of the field, as the table gives it; empty when no row fills it.
QString FieldName(QString PreferencesWorkingCopy::*field);
QString FieldName(std::int16_t PreferencesWorkingCopy::*field);

// One row's work. The channel row is the profile code's own: its lines come from two lists.
// Reads a value from the file into the working copy or the window measures.
void ReadSetting(const SettingRow& row, const QString& value, PreferencesWorkingCopy& prefs,
                 WindowGeometry& geometry);
// Repairs the row's field as ValidatePreferences does; downloadFolder ends in "/".
void RepairSetting(const SettingRow& row, PreferencesWorkingCopy& prefs,
                   const QString& downloadFolder);
// Copies the row's field into Settings.
void ApplySetting(const SettingRow& row, const PreferencesWorkingCopy& prefs, Settings& settings);
// True when a saved profile writes no line for the row with this value: an ignored key, or one
// added later that holds what its absence means.
bool LeftOutOfSavedProfile(const SettingRow& row, const QString& savedValue);
// The value a saved profile writes for the row.
QString SavedValue(const SettingRow& row, const PreferencesWorkingCopy& prefs,
                   const WindowGeometry& geometry);
