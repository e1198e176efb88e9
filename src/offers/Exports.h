#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class AppLog;
class Clock;
class ViewList;
struct General;
struct OfferTables;

// Writes the offers or the log to a new text file in the download folder, named after the
// current minute, and logs the file's name; a file that cannot be written is logged with the
// system's reason instead.
class Exports {
public:
    Exports(AppLog& log, const General& general, const OfferTables& tables, const ViewList& logList,
            const Clock& clock);

    void ExportOffers();
    void ExportLog();

private:
    QStringList OfferLines() const;
    QString HeaderLine(const QDateTime& now) const;
    void Export(const QString& namePrefix, const QStringList& content, const QString& savedAs);

    AppLog& log_;
    const General& general_;
    const OfferTables& tables_;
    const ViewList& logList_;
    const Clock& clock_;
};
