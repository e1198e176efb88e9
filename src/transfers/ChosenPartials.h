#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "transfers/LocalFiles.h"

class AppLog;
class DownloadRecord;
class Grid;
class TransferTable;
struct OfferTables;

// A file the user chose as the partial of a bot's pack.
struct PartialChoice {
    QString Bot;
    int Pack = 0;
    QString Path;
};

// Partials the user brings from elsewhere ("Resume from a file..." on a queues row): the next
// offer of that row's pack from its bot continues the chosen file instead of beginning a new
// one. Nothing else makes the client continue a file it did not write itself.
class ChosenPartials {
public:
    ChosenPartials(AppLog& log, const OfferTables& tables, const Grid& msgQueues,
                   const DownloadRecord& downloads, const TransferTable& transfers);

    // The file becomes the partial of the row's pack, once it passes the checks a partial
    // passes (a later choice for the pack replaces it); false, with the reason in the log, when
    // it cannot be.
    bool ResumeFromFile(int row, const QString& path);
    // The partial chosen for the bot's pack, checked again now that its offer is known; the
    // choice is used up either way, and the log says why a file is not continued.
    std::optional<ResumableFile> Take(const QString& nick, int pack, qint64 size);
    // The file chosen for the bot's pack; empty when none.
    QString ChosenFor(const QString& nick, int pack) const;

private:
    std::vector<PartialChoice>::iterator Find(const QString& nick, int pack);
    void Refuse(const QString& path, const QString& reason);

    AppLog& log_;
    const OfferTables& tables_;
    const Grid& msgQueues_;
    const DownloadRecord& downloads_;
    const TransferTable& transfers_;
    std::vector<PartialChoice> choices_;
};
