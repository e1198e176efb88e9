#include "offers/Exports.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include "offers/Tables.h"
#include "platform/Clock.h"
#include "platform/UniqueFileName.h"
#include "platform/ViewList.h"
#include "session/AppLog.h"
#include "session/General.h"

namespace {

// Writes the lines, each ended by CR LF, as UTF-8 into a file that must not exist yet, so that a
// link planted under the name is never followed. Returns the system's reason for a failure, or
// an empty text; a file left half-written is removed.
QString WriteNewFile(const QString& path, const QStringList& lines) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        return file.errorString();
    }
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.remove();
        return reason;
    }
    file.close();
    return {};
}

}  // namespace

Exports::Exports(AppLog& log, const General& general, const OfferTables& tables,
                 const ViewList& logList, const Clock& clock)
    : log_(log), general_(general), tables_(tables), logList_(logList), clock_(clock) {}

void Exports::ExportOffers() {
    Export(QStringLiteral("Gleaner_Offers_"), OfferLines(), QStringLiteral("Offers saved as "));
}

void Exports::ExportLog() {
    Export(QStringLiteral("Gleaner_Log_"), logList_.Items(), QStringLiteral("Log saved as "));
}

QStringList Exports::OfferLines() const {
    QStringList lines;
    const BotTableType& bots = tables_.BotTable;
    for (int b = 0; b <= bots.UpperBound(); ++b) {
        const BotEntry& bot = bots[b];
        if (!bot.Responded) {
            continue;
        }
        for (int p = 1; p <= bot.PacksUpperBound(); ++p) {
            const QString& description = bot.Packs[p].Description;
            if (!description.isEmpty()) {
                lines << bot.Nick + QLatin1Char(' ') + description;
            }
        }
    }
    return lines;
}

QString Exports::HeaderLine(const QDateTime& now) const {
    // Day and month names and the AM/PM designator are the locale's.
    const QLocale locale;
    return general_.AppName + QStringLiteral(" Log Dump - ") +
           locale.toString(now, QStringLiteral("dddd, MMM d yyyy")) + QStringLiteral(" - ") +
           locale.toString(now, QStringLiteral("hh:mm:ss AP"));
}

void Exports::Export(const QString& namePrefix, const QStringList& content,
                     const QString& savedAs) {
    // One reading of the clock, so that the name and the header tell the same minute.
    const QDateTime now = clock_.Now();
    const QString folder = general_.Settings.path;
    const QString name = MakeUniqueFileName(
        folder, namePrefix + QLocale::c().toString(now, QStringLiteral("yyMMdd_HHmm")) +
                    QStringLiteral(".txt"));
    QStringList lines{HeaderLine(now), QString()};
    lines += content;
    // Without a download folder the name alone would land in the working folder.
    const QString failure = folder.isEmpty() ? QStringLiteral("no download folder is set")
                                             : WriteNewFile(QDir(folder).filePath(name), lines);
    if (!failure.isEmpty()) {
        log_.AddToLog(QStringLiteral("Could not save ") + name + QStringLiteral(": ") + failure);
        return;
    }
    log_.AddToLog(savedAs + name);
}
