/*
 * Picks the partial on disk that an offer can be appended to, asking the download record first and
 * falling back to the offered file name. Both routes end in Continuable, so a record entry alone
 * is not enough: the file's present state decides.
 */
#include "transfers/LocalFiles.h"

#include <QFileInfo>

#include "platform/OutputFile.h"
#include "transfers/DownloadRecord.h"
#include "transfers/FileNames.h"
#include "transfers/TransferTable.h"

namespace {

std::optional<ResumableFile> Continuable(const OfferedFile& offer, const QString& name,
                                         const TransferTable& transfers) {
    const QString path = PathInsideFolder(offer.Folder, name);
    if (path.isEmpty() || transfers.Writing(path)) {
        return std::nullopt;
    }
    const FileFacts facts = FactsOf(path);
    if (!facts.Regular || facts.Names != 1 || facts.Length >= offer.Size) {
        return std::nullopt;
    }
    return ResumableFile{name, path, facts.Length};
}

}  // namespace

std::optional<ResumableFile> FindResumable(const OfferedFile& offer,
                                           const DownloadRecord& downloads,
                                           const TransferTable& transfers) {
    if (const DownloadEntry* own =
            downloads.FindUnfinished(offer.Nick, offer.OfferedName, offer.Size)) {
        // Only the name is taken from the record, and the path is rebuilt from the offer's folder.
        // An entry under /a does not match once the folder is /b, and the search goes on by
        // offered name.
        const QString name = QFileInfo(own->LocalPath).fileName();
        // Only where it would be written today: never outside the download folder.
        if (PathInsideFolder(offer.Folder, name) == own->LocalPath) {
            if (auto resumable = Continuable(offer, name, transfers)) {
                return resumable;
            }
        }
    }
    const QString path = PathInsideFolder(offer.Folder, offer.FileName);
    if (path.isEmpty() || downloads.FindByPath(path) != nullptr) {
        return std::nullopt;
    }
    return Continuable(offer, offer.FileName, transfers);
}
