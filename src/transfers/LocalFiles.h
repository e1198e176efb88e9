#pragma once

#include <QString>
#include <optional>

class DownloadRecord;
class TransferTable;

// An offer as the choice of its local file sees it.
struct OfferedFile {
    QString Folder;
    // The offered name made safe.
    QString FileName;
    QString Nick;
    QString OfferedName;
    qint64 Size = 0;
};

// A partial that an offer may continue.
struct ResumableFile {
    QString Name;
    QString Path;
    qint64 Length = 0;
};

// The partial the offer continues, when there is one that is safe to write to: only the
// unfinished download of this very offer (bot, offered name and size) that the record holds,
// whatever its name. A file the record does not know is never continued, whatever its name and
// length: the bot would learn its length and write behind the user's bytes; such an offer gets
// a fresh name. Never a file a live transfer writes, a link, a file with a second name, or
// one as long as the offer or longer. The caller checks the resume setting.
std::optional<ResumableFile> FindResumable(const OfferedFile& offer,
                                           const DownloadRecord& downloads,
                                           const TransferTable& transfers);

// The path of a file the user chose, as the record and the transfers name files: its folder's
// canonical path and its own name (a link there stays a link, to be refused).
QString ChosenFilePath(const QString& path);

// Why the file the user chose ("Resume from a file...") cannot be continued as the partial of that
// bot's download; empty when it can. The same checks as for the record's partials: a regular
// file with one name, not a link, that no live transfer writes, and that the record holds
// neither as finished nor as another bot's download; once the offer is known (size above 0),
// shorter than the offer.
QString ChosenPartialProblem(const QString& path, const QString& bot, qint64 size,
                             const DownloadRecord& downloads, const TransferTable& transfers);
