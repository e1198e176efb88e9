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
