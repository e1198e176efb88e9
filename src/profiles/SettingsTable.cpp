/*
 * Carries each profile key through its steps by switching on its row's kind. ReadSetting turns
 * file text into a working copy field or a window measure, RepairSetting corrects that field in
 * place, ApplySetting copies it into Settings, and SavedValue turns it back into text, which
 * LeftOutOfSavedProfile then judges. No state is kept here besides the constant table; the callers
 * own the structures that are filled. Repair belongs before applying or saving, because reading
 * accepts ports, names and pauses outside their limits.
 */
#include "profiles/SettingsTable.h"

#include <algorithm>
#include <cmath>

#include "platform/FileProbes.h"
#include "platform/NumberText.h"
#include "platform/TextTrim.h"
#include "profiles/ProfileValues.h"

using Prefs = PreferencesWorkingCopy;
using K = SettingKind;
using S = Settings;
using G = WindowGeometry;

// The kind and the two member pointers of a row must agree: the functions below pick the variant's
// alternative from the kind, and a mismatch compiles but throws std::bad_variant_access when the
// row is used. Check, for example, needs 16-bit fields on both sides, while CheckOn needs a 16-bit
// field and a bool setting. A new row also needs the array size raised here and in the header.
const std::array<SettingRow, 35> kSettingRows{{
    {"channel=", nullptr, K::Channel, "ChannelList", {}, {}},
    {"msgoption=", "True", K::Truth, "UseMSGOption", &Prefs::UseMSGOption, &S::msgoption},
    {"ctcpoption=", "False", K::Truth, "UseCTCPOption", &Prefs::UseCTCPOption, &S::ctcpoption},
    {"server=", "irc.efnet.org", K::Host, "ServerName", &Prefs::ServerName, &S::server},
    {"port=", "6667", K::Port, "ServerPort", &Prefs::ServerPort, &S::port},
    {"path=", nullptr, K::Folder, "DownloadPath", &Prefs::DownloadPath, &S::path},
    {"sounds=", "1", K::Check, "SoundsCheck", &Prefs::SoundsCheck, &S::sounds},
    {"debugmode=", "1", K::Ignored, "", {}, {}},
    {"filterpacks=", "1", K::Ignored, "", {}, {}},
    {"nick=", "Nickname", K::Nickname, "Nickname", &Prefs::Nickname, &S::nick},
    {"version=", "default", K::Text, "VersionText", &Prefs::VersionText, &S::version},
    {"left=", "100", K::Geometry, "left", &G::left, {}},
    {"top=", "100", K::Geometry, "top", &G::top, {}},
    {"height=", "6000", K::Geometry, "height", &G::height, {}},
    {"width=", "8000", K::Geometry, "width", &G::width, {}},
    {"commandpause=", "250", K::Pause, "TimeBetweenCommandsText", &Prefs::TimeBetweenCommandsText,
     &S::commandpause},
    {"dccrelay=", "0", K::Check, "DCCRelayCheck", &Prefs::DCCRelayCheck, &S::dccrelay},
    {"dccrelaynick=", "Nickname", K::RelayNick, "DCCRelayNickText", &Prefs::DCCRelayNickText,
     &S::dccrelaynick},
    {"dccresume=", "1", K::Check, "DCCResume", &Prefs::DCCResume, &S::dccresume},
    {"hidepingpong=", "1", K::CheckOn, "chkHidePingPong", &Prefs::chkHidePingPong,
     &S::hidepingpong},
    {"reconnect=", "1", K::CheckOn, "chkReconnect", &Prefs::chkReconnect, &S::reconnect},
    {"trackqueues=", "1", K::Check, "chkTrackQueues", &Prefs::chkTrackQueues, &S::trackqueues},
    {"autorequest=", "1", K::Check, "chkAutoRequest", &Prefs::chkAutoRequest, &S::autorequest},
    {"autoresume=", "1", K::Check, "chkAutoResume", &Prefs::chkAutoResume, &S::autoresume},
    {"passive=", "1", K::Check, "chkPassive", &Prefs::chkPassive, &S::passive},
    {"checkfornewversion=", "1", K::Check, "chkCheckForNewVersion", &Prefs::chkCheckForNewVersion,
     &S::checkfornewversion},
    {"trayminimise=", "1", K::Check, "chkTrayMinimise", &Prefs::chkTrayMinimise, &S::trayminimise},
    {"dccaddress=", "", K::Optional, "DCCAddressText", &Prefs::DCCAddressText, &S::dccaddress},
    {"dccports=", "", K::Optional, "DCCPortsText", &Prefs::DCCPortsText, &S::dccports},
    {"tls=", "0", K::OptionalSwitch, "chkTls", &Prefs::chkTls, &S::tls},
    {"tlsfingerprint=", "", K::Optional, "TlsFingerprintText", &Prefs::TlsFingerprintText,
     &S::tlsfingerprint},
    {"saslaccount=", "", K::Optional, "SaslAccountText", &Prefs::SaslAccountText, &S::saslaccount},
    {"saslpassword=", "", K::Optional, "SaslPasswordText", &Prefs::SaslPasswordText,
     &S::saslpassword},
    {"saslrequired=", "0", K::OptionalSwitch, "chkSaslRequired", &Prefs::chkSaslRequired,
     &S::saslrequired},
    {"tlscertfile=", "", K::Optional, "TlsCertFileText", &Prefs::TlsCertFileText, &S::tlscertfile},
}};

namespace {

// Both limits fit in 16 bits, so a repaired pause can be applied as a 16-bit number.
constexpr int kShortestPause = 200;
constexpr int kLongestPause = 12000;

template <typename Field>
QString NameOf(Field field) {
    for (const SettingRow& row : kSettingRows) {
        // get_if gives null for a row whose field has another type, so only pointers of the same
        // type are compared.
        if (const auto* member = std::get_if<Field>(&row.field); member && *member == field) {
            return QString::fromLatin1(row.fieldName);
        }
    }
    return {};
}

// Throws std::bad_variant_access unless the row's field is a QString, so call it only for the text
// kinds.
QString& Text(const SettingRow& row, Prefs& prefs) {
    return prefs.*std::get<QString Prefs::*>(row.field);
}

const QString& Text(const SettingRow& row, const Prefs& prefs) {
    return prefs.*std::get<QString Prefs::*>(row.field);
}

std::int16_t Check(const SettingRow& row, const Prefs& prefs) {
    return prefs.*std::get<std::int16_t Prefs::*>(row.field);
}

// Window positions are whole twips; absurd values are held to a range a screen could show.
int TwipsValue(const QString& text) {
    constexpr double kLimit = 10'000'000;
    // Clamping comes before the cast because converting a double that int cannot hold is
    // undefined. A leading number of 25000000 becomes 10000000.
    return static_cast<int>(std::nearbyint(std::clamp(LeadingNumber(text), -kLimit, kLimit)));
}

std::int16_t PauseSetting(const QString& text) {
    // Gives 0 when the number has no 16-bit result; a pause already held to 200..12000 does not
    // come to that.
    return static_cast<std::int16_t>(RoundToInt16(LeadingNumber(text)).value_or(0));
}

// Turning one option button on turns the other one off.
void SetOption(const SettingRow& row, Prefs& prefs, bool on) {
    prefs.*std::get<bool Prefs::*>(row.field) = on;
    // Turning an option off leaves the other alone, so both can be off. When a file turns both on,
    // the later line wins: "msgoption=True" followed by "ctcpoption=True" leaves only
    // UseCTCPOption set.
    if (!on) {
        return;
    }
    for (const SettingRow& other : kSettingRows) {
        // Rows are told apart by address, so the row passed in must be the table's own element; a
        // copy would have its option switched off again here.
        if (other.kind == K::Truth && &other != &row) {
            prefs.*std::get<bool Prefs::*>(other.field) = false;
        }
    }
}

}  // namespace

bool AddedLater(SettingKind kind) {
    return kind == K::Optional || kind == K::OptionalSwitch;
}

bool LeftOutOfSavedProfile(const SettingRow& row, const QString& savedValue) {
    switch (row.kind) {
        case K::Ignored:
            return true;
        case K::Optional:
            return savedValue.isEmpty();
        case K::OptionalSwitch:
            // Relies on SavedValue writing this kind as "0" or "1" only.
            return savedValue == QLatin1String("0");
        default:
            return false;
    }
}

const SettingRow* FindSettingRow(const QString& key) {
    const QString lower = key.toLower();
    // Only the key is lowered, since the table's keys are lower case already. "PORT=" finds the
    // port row, while "port" without its "=" finds nothing. The pointer returned leads into the
    // table, as SetOption needs.
    const auto found =
        std::find_if(kSettingRows.begin(), kSettingRows.end(),
                     [&lower](const SettingRow& row) { return lower == QLatin1String(row.key); });
    return found == kSettingRows.end() ? nullptr : &*found;
}

QString FieldName(QString Prefs::*field) {
    return NameOf(field);
}

QString FieldName(std::int16_t Prefs::*field) {
    return NameOf(field);
}

void ReadSetting(const SettingRow& row, const QString& value, Prefs& prefs,
                 WindowGeometry& geometry) {
    switch (row.kind) {
        case K::Truth:
            // Text that gives no truth value leaves both options as they were.
            if (const std::optional<bool> on = TruthValue(value)) {
                SetOption(row, prefs, *on);
            }
            return;
        case K::Text:
        case K::Optional:
        case K::Host:
        case K::Port:
        case K::Nickname:
        case K::RelayNick:
            // Stored unchecked: a port of "70000" stays in the working copy until RepairSetting
            // replaces it.
            Text(row, prefs) = value;
            return;
        case K::Folder:
            // Drops one slash only: "/data//" becomes "/data/".
            Text(row, prefs) = value.endsWith(QLatin1String("//")) ? value.chopped(1) : value;
            return;
        case K::Pause:
            // Only the form is settled here; the limits are applied in RepairSetting.
            Text(row, prefs) = DecimalText(LeadingNumber(value));
            return;
        case K::Check:
        case K::CheckOn:
        case K::OptionalSwitch:
            prefs.*std::get<std::int16_t Prefs::*>(row.field) = CheckValue(value);
            return;
        case K::Geometry:
            geometry.*std::get<int G::*>(row.field) = TwipsValue(value);
            return;
        case K::Channel:
        case K::Ignored:
            return;
    }
}

void RepairSetting(const SettingRow& row, Prefs& prefs, const QString& downloadFolder) {
    switch (row.kind) {
        case K::Folder: {
            QString& folder = Text(row, prefs);
            folder = WithFinalSlash(folder.isEmpty() ? downloadFolder : folder);
            return;
        }
        case K::Nickname:
        case K::RelayNick: {
            QString& nick = Text(row, prefs);
            // A twelve-character "LongNickname" is cut to "LongNickn". The default has eight
            // characters, so it needs no cut.
            nick = nick.isEmpty() ? QString::fromLatin1(row.defaultValue)
                                  : FirstCharacters(nick, kLongestNickname);
            return;
        }
        case K::Port:
            // Text that gives no port number is replaced: "70000" becomes "6667".
            if (!PortNumber(Text(row, prefs))) {
                Text(row, prefs) = QString::fromLatin1(row.defaultValue);
            }
            return;
        case K::Host:
            if (Text(row, prefs).isEmpty()) {
                Text(row, prefs) = QString::fromLatin1(row.defaultValue);
            }
            return;
        case K::Pause: {
            const double pause = LeadingNumber(Text(row, prefs));
            // A pause of 50 becomes "200" and one of 20000 becomes "12000"; a number within the
            // limits, both ends included, keeps its text as it stands.
            if (pause < kShortestPause) {
                Text(row, prefs) = QString::number(kShortestPause);
            } else if (pause > kLongestPause) {
                Text(row, prefs) = QString::number(kLongestPause);
            }
            return;
        }
        default:
            return;
    }
}

void ApplySetting(const SettingRow& row, const Prefs& prefs, Settings& settings) {
    switch (row.kind) {
        case K::Truth:
            settings.*std::get<bool S::*>(row.setting) = prefs.*std::get<bool Prefs::*>(row.field);
            return;
        case K::Text:
        case K::Optional:
        case K::Host:
        case K::Folder:
        case K::Nickname:
        case K::RelayNick:
            settings.*std::get<QString S::*>(row.setting) = Text(row, prefs);
            return;
        case K::Port:
            // Falls back to the row's default by itself, so Settings gets a usable port even from
            // text that was not repaired.
            settings.*std::get<int S::*>(row.setting) =
                PortNumber(Text(row, prefs))
                    .value_or(QString::fromLatin1(row.defaultValue).toInt());
            return;
        case K::Pause:
            settings.*std::get<std::int16_t S::*>(row.setting) = PauseSetting(Text(row, prefs));
            return;
        case K::Check:
            settings.*std::get<std::int16_t S::*>(row.setting) = Check(row, prefs);
            return;
        case K::CheckOn:
        case K::OptionalSwitch:
            // Check values 1 and 2 both apply as true here, whereas Check passes the number on
            // unchanged.
            settings.*std::get<bool S::*>(row.setting) = Check(row, prefs) != 0;
            return;
        case K::Channel:
        case K::Geometry:
        case K::Ignored:
            return;
    }
}

QString SavedValue(const SettingRow& row, const Prefs& prefs, const WindowGeometry& geometry) {
    switch (row.kind) {
        case K::Truth:
            return TruthText(prefs.*std::get<bool Prefs::*>(row.field));
        case K::Text:
        case K::Optional:
        case K::Host:
        case K::Port:
        case K::Folder:
        case K::Nickname:
            return Text(row, prefs);
        case K::RelayNick:
            // Trims the written text only; the working copy keeps its leading blanks.
            return TrimLeadingBlanks(Text(row, prefs));
        case K::Pause:
            return DecimalText(LeadingNumber(Text(row, prefs)));
        case K::Check:
        case K::CheckOn:
            return QString::number(Check(row, prefs));
        case K::OptionalSwitch:
            // A check value of 2 is written as "1", while Check and CheckOn rows write it as "2".
            return QString::number(Check(row, prefs) != 0 ? 1 : 0);
        case K::Geometry:
            return QString::number(geometry.*std::get<int G::*>(row.field));
        case K::Channel:
        case K::Ignored:
            break;
    }
    // Channel and ignored rows end here with empty text. LeftOutOfSavedProfile leaves out only the
    // ignored ones, so a caller must handle the channel row itself before writing a line from this
    // value.
    return {};
}
