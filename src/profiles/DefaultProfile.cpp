/*
 * Builds the default profile by walking kSettingRows, whose order becomes the line order; channels
 * and the download folder take their values from outside the table.
 */
#include "profiles/DefaultProfile.h"

#include "profiles/SettingsTable.h"

namespace {

const char* const kDefaultChannels[] = {"#xdcc", "#ebooks", "#linux", "#music"};

}  // namespace

QStringList DefaultProfileLines(const QString& downloadFolder) {
    QStringList lines;
    for (const SettingRow& row : kSettingRows) {
        const QString key = QLatin1String(row.key);
        if (IsLaterKey(row.kind)) {
            continue;
        }
        if (row.kind == SettingKind::Channel) {
            for (const char* channel : kDefaultChannels) {
                // After the key comes, for example, "#xdcc dcc", which ReadChannelLine splits at
                // the first blank.
                lines << key + QLatin1String(channel) + QLatin1Char(' ') + kDefaultFilter;
            }
        } else if (row.kind == SettingKind::Folder) {
            lines << key + downloadFolder;
        } else {
            lines << key + QLatin1String(row.defaultValue);
        }
    }
    return lines;
}
