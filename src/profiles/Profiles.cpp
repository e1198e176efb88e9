#include "profiles/Profiles.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/FileProbes.h"
#include "platform/NumberText.h"
#include "profiles/DefaultProfile.h"
#include "profiles/PreferencesWorkingCopy.h"
#include "profiles/ProfileValues.h"
#include "profiles/TextLineFiles.h"
#include "session/AppLog.h"
#include "session/CommandRoads.h"
#include "session/General.h"
#include "session/MainViewState.h"

namespace {

using Prefs = PreferencesWorkingCopy;
using Geometry = MainViewState::Geometry;

struct CheckKey {
    const char* key;
    std::int16_t Prefs::*field;
};

struct TextKey {
    const char* key;
    QString Prefs::*field;
};

struct GeometryKey {
    const char* key;
    int Geometry::*field;
};

constexpr CheckKey kSoundsKey{"sounds=", &Prefs::SoundsCheck};
constexpr CheckKey kRelayKey{"dccrelay=", &Prefs::DCCRelayCheck};
// The check values a saved profile writes last, in file order.
constexpr std::array<CheckKey, 9> kTrailingCheckKeys{{
    {"dccresume=", &Prefs::DCCResume},
    {"hidepingpong=", &Prefs::chkHidePingPong},
    {"reconnect=", &Prefs::chkReconnect},
    {"trackqueues=", &Prefs::chkTrackQueues},
    {"autorequest=", &Prefs::chkAutoRequest},
    {"autoresume=", &Prefs::chkAutoResume},
    {"passive=", &Prefs::chkPassive},
    {"checkfornewversion=", &Prefs::chkCheckForNewVersion},
    {"trayminimise=", &Prefs::chkTrayMinimise},
}};

constexpr std::array<TextKey, 5> kTextKeys{{
    {"server=", &Prefs::ServerName},
    {"port=", &Prefs::ServerPort},
    {"nick=", &Prefs::Nickname},
    {"version=", &Prefs::VersionText},
    {"dccrelaynick=", &Prefs::DCCRelayNickText},
}};

constexpr std::array<GeometryKey, 4> kGeometryKeys{{
    {"left=", &Geometry::left},
    {"top=", &Geometry::top},
    {"height=", &Geometry::height},
    {"width=", &Geometry::width},
}};

template <typename Key, std::size_t N>
const Key* FindKey(const std::array<Key, N>& keys, const QString& key) {
    const auto found = std::find_if(keys.begin(), keys.end(), [&key](const Key& candidate) {
        return key == QLatin1String(candidate.key);
    });
    return found == keys.end() ? nullptr : &*found;
}

const CheckKey* FindCheckKey(const QString& key) {
    for (const CheckKey* single : {&kSoundsKey, &kRelayKey}) {
        if (key == QLatin1String(single->key)) {
            return single;
        }
    }
    return FindKey(kTrailingCheckKeys, key);
}

// Window positions are whole twips; absurd values are held to a range a screen could show.
int TwipsValue(const QString& text) {
    constexpr double kLimit = 10'000'000;
    return static_cast<int>(std::nearbyint(std::clamp(LeadingNumber(text), -kLimit, kLimit)));
}

QString Line(const char* key, const QString& value) {
    return QLatin1String(key) + value;
}

QString Line(const CheckKey& key, const Prefs& prefs) {
    return Line(key.key, QString::number(prefs.*key.field));
}

void RepairNickname(QString& nick) {
    nick = nick.isEmpty() ? kDefaultNickname : FirstCharacters(nick, 9);
}

std::int16_t PauseSetting(const QString& text) {
    return static_cast<std::int16_t>(RoundToInt16(LeadingNumber(text)).value_or(0));
}

}  // namespace

Profiles::Profiles(General& general, PreferencesWorkingCopy& prefs, MainViewState& view,
                   AppLog& log, CommandRoads& commands, QString defaultDownloadFolder)
    : general_(general),
      prefs_(prefs),
      view_(view),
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
    return IsProfileFileName(name) ? name : QString();
}

void Profiles::SetProfileCaption() {
    const QString& name = general_.CurrentIniFile;
    view_.Caption.SetText(general_.AppVersionText + QStringLiteral(" - ") +
                          name.left(std::max<qsizetype>(0, name.size() - 4)));
}

void Profiles::WriteDefaultProfile(const QString& name) {
    if (!WriteTextLines(ProfilePath(name), DefaultProfileLines(defaultDownloadFolder_))) {
        return;
    }
    WriteMarkerFile(name);
}

bool Profiles::SaveProfile(const QString& name) {
    ValidatePreferences();
    // The marker follows only a written profile, and a failure keeps the edits for another try.
    if (!WriteTextLines(ProfilePath(name), SavedLines())) {
        log_.AddToLog(QStringLiteral("Could not save profile ") + name);
        return false;
    }
    WriteMarkerFile(name);
    LoadProfile();
    return true;
}

QStringList Profiles::SavedLines() {
    Prefs& prefs = prefs_;
    QStringList& filters = general_.ChannelBotTexts;
    QStringList lines;
    for (qsizetype i = 0; i < prefs.ChannelList.size(); ++i) {
        if (filters.size() <= i) {
            filters.resize(i + 1);
        }
        if (filters[i].isEmpty()) {
            filters[i] = kDefaultFilter;
        }
        lines << QStringLiteral("channel=") + prefs.ChannelList[i] + QLatin1Char(' ') + filters[i];
    }
    lines << Line("msgoption=", TruthText(prefs.UseMSGOption))
          << Line("ctcpoption=", TruthText(prefs.UseCTCPOption))
          << Line("server=", prefs.ServerName) << Line("port=", prefs.ServerPort)
          << Line("path=", prefs.DownloadPath) << Line(kSoundsKey, prefs)
          << Line("nick=", prefs.Nickname) << Line("version=", prefs.VersionText);
    const Geometry geometry = view_.WindowGeometry();
    for (const GeometryKey& key : kGeometryKeys) {
        lines << Line(key.key, QString::number(geometry.*key.field));
    }
    lines << Line("commandpause=", DecimalText(LeadingNumber(prefs.TimeBetweenCommandsText)))
          << Line(kRelayKey, prefs);
    QString relayNick = prefs.DCCRelayNickText;
    while (relayNick.startsWith(QLatin1Char(' '))) {
        relayNick.remove(0, 1);
    }
    lines << Line("dccrelaynick=", relayNick);
    for (const CheckKey& key : kTrailingCheckKeys) {
        lines << Line(key, prefs);
    }
    return lines;
}

void Profiles::LoadProfile() {
    const QString& name = general_.CurrentIniFile;
    const QString path = ProfilePath(name);
    if (name.isEmpty() || !FileExists(path)) {
        return;
    }
    const std::optional<QStringList> lines = ReadTextLines(path);
    if (!lines) {
        return;
    }
    prefs_.ChannelList.clear();
    general_.ChannelBotTexts.clear();
    ReadLines(*lines);
    ValidatePreferences();
    ApplyPreferences();
    SetProfileCaption();
    emit ProfileLoaded();
    emit FieldsChanged();
}

void Profiles::ReadLines(const QStringList& lines) {
    Prefs& prefs = prefs_;
    Geometry geometry = view_.WindowGeometry();
    bool geometryRead = false;
    for (const QString& text : lines) {
        const std::optional<ProfileLine> line = SplitProfileLine(text);
        if (!line) {
            continue;
        }
        const QString& key = line->key;
        const QString& value = line->value;
        if (key == QLatin1String("channel=")) {
            const qsizetype space = value.indexOf(QLatin1Char(' '));
            if (space == 0 || value.isEmpty()) {
                continue;  // no name to join
            }
            prefs.ChannelList << value.left(space);
            general_.ChannelBotTexts << (space < 0 ? kDefaultFilter : value.mid(space + 1));
        } else if (key == QLatin1String("msgoption=") || key == QLatin1String("ctcpoption=")) {
            const std::optional<bool> on = TruthValue(value);
            if (on && key == QLatin1String("msgoption=")) {
                prefs.SetUseMSGOption(*on);
            } else if (on) {
                prefs.SetUseCTCPOption(*on);
            }
        } else if (key == QLatin1String("path=")) {
            prefs.DownloadPath = value.endsWith(QLatin1String("//")) ? value.chopped(1) : value;
        } else if (key == QLatin1String("commandpause=")) {
            prefs.TimeBetweenCommandsText = DecimalText(LeadingNumber(value));
        } else if (const TextKey* textKey = FindKey(kTextKeys, key)) {
            prefs.*textKey->field = value;
        } else if (const CheckKey* checkKey = FindCheckKey(key)) {
            prefs.*checkKey->field = CheckValue(value);
        } else if (const GeometryKey* geometryKey = FindKey(kGeometryKeys, key)) {
            geometry.*geometryKey->field = TwipsValue(value);
            geometryRead = true;
        }
    }
    if (geometryRead) {
        view_.SetWindowGeometry(geometry);
    }
}

void Profiles::ValidatePreferences() {
    if (view_.Minimised) {
        view_.RequestRestore();
    }
    Prefs& prefs = prefs_;
    prefs.DownloadPath =
        WithFinalSlash(prefs.DownloadPath.isEmpty() ? defaultDownloadFolder_ : prefs.DownloadPath);
    RepairNickname(prefs.Nickname);
    if (!PortNumber(prefs.ServerPort)) {
        prefs.ServerPort = kDefaultPort;
    }
    const double pause = LeadingNumber(prefs.TimeBetweenCommandsText);
    if (pause < 200) {
        prefs.TimeBetweenCommandsText = QStringLiteral("200");
    } else if (pause > 12000) {
        prefs.TimeBetweenCommandsText = QStringLiteral("12000");
    }
    if (prefs.ServerName.isEmpty()) {
        prefs.ServerName = kDefaultServer;
    }
    RepairNickname(prefs.DCCRelayNickText);
    if ((prefs.chkAutoResume == 1 || prefs.chkAutoRequest == 1) && prefs.chkTrackQueues == 0) {
        prefs.chkTrackQueues = 1;
    }
    emit FieldsChanged();
}

void Profiles::ApplyPreferences() {
    const Prefs& prefs = prefs_;
    Settings& settings = general_.Settings;
    settings.version = prefs.VersionText;
    settings.nick = prefs.Nickname;
    settings.server = prefs.ServerName;
    settings.port = PortNumber(prefs.ServerPort).value_or(kDefaultPort.toInt());
    settings.path = prefs.DownloadPath;
    settings.commandpause = PauseSetting(prefs.TimeBetweenCommandsText);
    settings.sounds = prefs.SoundsCheck;
    settings.dccresume = prefs.DCCResume;
    settings.dccrelay = prefs.DCCRelayCheck;
    settings.dccrelaynick = prefs.DCCRelayNickText;
    settings.msgoption = prefs.UseMSGOption;
    settings.ctcpoption = prefs.UseCTCPOption;
    settings.hidepingpong = prefs.chkHidePingPong != 0;
    settings.reconnect = prefs.chkReconnect != 0;
    settings.trackqueues = prefs.chkTrackQueues;
    settings.autorequest = prefs.chkAutoRequest;
    settings.autoresume = prefs.chkAutoResume;
    settings.passive = prefs.chkPassive;
    settings.checkfornewversion = prefs.chkCheckForNewVersion;
    settings.trayminimise = prefs.chkTrayMinimise;
    settings.ChannelNames = prefs.ChannelList;
    commands_.SetFullPause();
}
