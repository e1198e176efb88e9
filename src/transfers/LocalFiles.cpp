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
    const DownloadEntry* own = downloads.FindUnfinished(offer.Nick, offer.OfferedName, offer.Size);
    if (own == nullptr) {
        return std::nullopt;
    }
    const QString name = QFileInfo(own->LocalPath).fileName();
    // Only where it would be written today: never outside the download folder.
    if (PathInsideFolder(offer.Folder, name) != own->LocalPath) {
        return std::nullopt;
    }
    return Continuable(offer, name, transfers);
}
