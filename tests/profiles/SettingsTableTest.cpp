/*
 * Takes the rows of the settings table through a real save and load, and checks which keys the
 * profile files hold. A row points at its field through a pointer to member held in a variant;
 * SetSample writes a value there, and WorkingValue and SettingValue turn fields into text, so one
 * loop can compare flags, texts and window measures alike. CurrentIniFile selects what LoadProfile
 * reads, so the sample must be saved before the default profile is loaded over it. The tests share
 * no client: a new TestClient is built wherever one is needed.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <variant>

#include "profiles/SettingsTable.h"
#include "support/TestClient.h"

namespace {

// A value of the row's field, unlike the default profile's, as text, and written into the field.
QString SetSample(const SettingRow& row, Client& client) {
    // The returned text must equal what WorkingValue later gives for the same field, since the
    // round trip compares the two as strings. That is why numbers are returned as plain digits.
    PreferencesWorkingCopy& prefs = client.prefs;
    switch (row.kind) {
        case SettingKind::Truth: {
            // Read as from a file, so that the other option button goes off.
            const bool on = QLatin1String(row.defaultValue) != QLatin1String("True");
            WindowGeometry unused;
            // A row whose default is "True" is read as "False" and expected as "0"; any other
            // default is read as "True" and expected as "1".
            ReadSetting(row, on ? "True" : "False", prefs, unused);
            return on ? "1" : "0";
        }
        case SettingKind::Check:
            // std::get throws if the variant holds another member type, so a row whose kind and
            // field disagree fails here instead of writing somewhere else.
            prefs.*std::get<std::int16_t PreferencesWorkingCopy::*>(row.field) = 2;
            return "2";
        case SettingKind::CheckOn:
            prefs.*std::get<std::int16_t PreferencesWorkingCopy::*>(row.field) = 0;
            return "0";
        case SettingKind::OptionalCheckOn:
            prefs.*std::get<std::int16_t PreferencesWorkingCopy::*>(row.field) = 1;
            return "1";
        case SettingKind::Geometry: {
            // The geometry is taken out whole, changed in one measure and put back, so the other
            // measures keep their values.
            WindowGeometry geometry = client.view.WindowGeometry();
            geometry.*std::get<int WindowGeometry::*>(row.field) = 4321;
            client.view.SetWindowGeometry(geometry);
            return "4321";
        }
        case SettingKind::Port:
            prefs.ServerPort = "40001";
            return "40001";
        case SettingKind::Pause:
            prefs.TimeBetweenCommandsText = "777";
            return "777";
        case SettingKind::Folder:
            prefs.DownloadPath = client.profiles.DefaultDownloadFolder() + "sample/";
            return prefs.DownloadPath;
        default: {
            // The number is the key's length: a five-character key such as "nick=" gives
            // "Sample5". Keys of equal length share a sample, which does no harm because a row is
            // tested on a client of its own.
            const QString sample = QStringLiteral("Sample%1").arg(QLatin1String(row.key).size());
            prefs.*std::get<QString PreferencesWorkingCopy::*>(row.field) = sample;
            return sample;
        }
    }
}

// The row's field in the working copy (or the window's measure), as text.
QString WorkingValue(const SettingRow& row, Client& client) {
    const WindowGeometry geometry = client.view.WindowGeometry();
    // The lambda is compiled once for each alternative of the variant, so the choice has to be
    // made with if constexpr: an int WindowGeometry member applied to client.prefs would not
    // compile.
    return std::visit(
        [&](auto member) -> QString {
            using Member = decltype(member);
            if constexpr (std::is_same_v<Member, std::monostate>) {
                return {};
            } else if constexpr (std::is_same_v<Member, int WindowGeometry::*>) {
                return QString::number(geometry.*member);
            } else if constexpr (std::is_same_v<Member, QString PreferencesWorkingCopy::*>) {
                return client.prefs.*member;
            } else {
                return QString::number(client.prefs.*member);
            }
        },
        row.field);
}

// The row's Settings field, as text; truth values as 0 or 1.
QString SettingValue(const SettingRow& row, const Settings& settings) {
    // A row without a Settings field holds monostate here and gives an empty text; the round trip
    // asks holds_alternative first and leaves such rows out.
    return std::visit(
        [&](auto member) -> QString {
            using Member = decltype(member);
            if constexpr (std::is_same_v<Member, std::monostate>) {
                return {};
            } else if constexpr (std::is_same_v<Member, QString Settings::*>) {
                return settings.*member;
            } else {
                return QString::number(settings.*member);
            }
        },
        row.setting);
}

}  // namespace

// Each row alone: a value unlike the default is saved, another profile is loaded over it, and
// loading the saved profile brings it back into the working copy and into Settings.
TEST(SettingsTable, EveryRowSurvivesASaveAndALoad) {
    for (const SettingRow& row : kSettingRows) {
        // SetSample has no case of its own for these two kinds and would treat them as a single
        // text field. Channels get their own test below.
        if (row.kind == SettingKind::Channel || row.kind == SettingKind::Ignored) {
            continue;
        }
        SCOPED_TRACE(row.key);
        // A fresh client for each row, so that a sample left by one row cannot be mistaken for the
        // result of another.
        TestClient client;
        const QString sample = SetSample(row, *client);
        ASSERT_TRUE(client->profiles.SaveProfile("Round.ini"));
        client->general.CurrentIniFile = "Default EFNet.ini";
        client->profiles.LoadProfile();
        // Shows that loading the default profile really replaced the sample. Otherwise the last
        // comparison could pass on a value that had stayed in memory and was not read from
        // Round.ini.
        ASSERT_NE(WorkingValue(row, *client), sample) << "the default profile differs";
        client->general.CurrentIniFile = "Round.ini";
        client->profiles.LoadProfile();
        EXPECT_EQ(WorkingValue(row, *client), sample);
        if (!std::holds_alternative<std::monostate>(row.setting)) {
            const QString applied = row.kind == SettingKind::CheckOn ? "0" : sample;
            EXPECT_EQ(SettingValue(row, client->general.Settings), applied);
        }
    }
}

TEST(SettingsTable, ChannelsSurviveASaveAndALoadWithTheirFilters) {
    TestClient client;
    client->prefs.ChannelList = QStringList{"#one", "#two"};
    // Filters belong to channels by position, so "#two" is saved with an empty one. It comes back
    // as "dcc", while "bot words" returns unchanged.
    client->general.ChannelBotTexts = QStringList{"bot words", ""};
    ASSERT_TRUE(client->profiles.SaveProfile("Round.ini"));
    client->general.CurrentIniFile = "Default EFNet.ini";
    client->profiles.LoadProfile();
    client->general.CurrentIniFile = "Round.ini";
    client->profiles.LoadProfile();
    EXPECT_EQ(client->prefs.ChannelList, (QStringList{"#one", "#two"}));
    EXPECT_EQ(client->general.ChannelBotTexts, (QStringList{"bot words", "dcc"}));
    EXPECT_EQ(client->general.Settings.ChannelNames, (QStringList{"#one", "#two"}));
}

// Keys added after the first profiles are written only when set, so that the default profile
// and every profile saved without them stay as they were.
TEST(SettingsTable, TheDefaultProfileHasEveryKeyAndASavedOneAllButTheIgnored) {
    TestClient client;
    const QString path = client->profiles.ProfilePath("Default EFNet.ini");
    // Must be read before the save on the next line, which writes to the same path and would
    // replace what start-up left there.
    const QByteArray written = ReadBytes(path);
    ASSERT_TRUE(client->profiles.SaveProfile("Default EFNet.ini"));
    const QByteArray saved = ReadBytes(path);
    client->prefs.DCCAddressText = "192.0.2.7";
    client->prefs.DCCPortsText = "40000-40010";
    client->prefs.SaslAccountText = "account";
    client->prefs.SaslPasswordText = "password";
    client->prefs.chkSaslRequired = 1;
    client->prefs.TlsCertFileText = "/home/user/client.pem";
    ASSERT_TRUE(client->profiles.SaveProfile("Set.ini"));
    const QByteArray set = ReadBytes(client->profiles.ProfilePath("Set.ini"));
    for (const SettingRow& row : kSettingRows) {
        // The line break in front ties the key to the start of a line, so it is not found in the
        // middle of a longer key. The file texts get one in front too, or the first line could not
        // match.
        const QByteArray line = "\r\n" + QByteArray(row.key);
        const bool optional = IsLaterKey(row.kind);
        // A later key is missing from the first two texts and present only in Set.ini, where it
        // has a value. An ignored key that is not a later one is in the default profile as first
        // written, but in neither saved file.
        EXPECT_EQ(("\r\n" + written).contains(line), !optional) << row.key;
        EXPECT_EQ(("\r\n" + saved).contains(line), row.kind != SettingKind::Ignored && !optional)
            << row.key;
        EXPECT_EQ(("\r\n" + set).contains(line), row.kind != SettingKind::Ignored) << row.key;
    }
}

TEST(SettingsTable, KeysAreFoundInAnyLetterCaseAndFieldsByTheirMember) {
    // An assertion, because the next line dereferences the row. Comparing with a std::string there
    // compares characters and not addresses.
    ASSERT_NE(FindSettingRow("TrayMinimise="), nullptr);
    EXPECT_EQ(FindSettingRow("TrayMinimise=")->key, std::string("trayminimise="));
    EXPECT_EQ(FindSettingRow("unknown="), nullptr);
    EXPECT_EQ(FieldName(&PreferencesWorkingCopy::DCCRelayNickText), "DCCRelayNickText");
    EXPECT_EQ(FieldName(&PreferencesWorkingCopy::chkPassive), "chkPassive");
}
