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

// The partial the offer continues, when there is one that is safe to write to: first the
// unfinished download of this very offer that the record holds, whatever its name; else a file
// of the offered name that the record does not know (brought from elsewhere). Never a file the
// record holds as finished or as another download's, one a live transfer writes, a link, a file
// with a second name, or one as long as the offer or longer. The caller checks the resume
// setting.
std::optional<ResumableFile> FindResumable(const OfferedFile& offer,
                                           const DownloadRecord& downloads,
                                           const TransferTable& transfers);
