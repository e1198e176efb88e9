/*
 * Decides whether a bot's offer may continue a file already on disk. FindResumable starts from the
 * download record and has Continuable check the file itself; ChosenPartialProblem puts a path the
 * user picked through similar checks and gives the first reason against it. Recorded paths are
 * matched as exact text, so a picked path needs the form ChosenFilePath gives.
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
    // With an offer of 1000 bytes, a file of 400 may be continued and one of 1000 may not, as
    // nothing would be left to fetch.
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
    // Only the name is taken from the record. With the download folder changed from /old to /new,
    // /old/a.mkv is rebuilt as /new/a.mkv, differs from the recorded path and is not continued.
    const QString name = QFileInfo(own->LocalPath).fileName();
    // Only where it would be written today: never outside the download folder.
    if (PathInsideFolder(offer.Folder, name) != own->LocalPath) {
        return std::nullopt;
    }
    return Continuable(offer, name, transfers);
}

QString ChosenFilePath(const QString& path) {
    const QFileInfo info(path);
    // Only the folder is resolved; resolving the whole path would follow a link and hide it from
    // the link check. A missing folder gives an empty path.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + info.fileName();
}

QString ChosenPartialProblem(const QString& path, const QString& bot, qint64 size,
                             const DownloadRecord& downloads, const TransferTable& transfers) {
    const FileFacts facts = FactsOf(path);
    if (!facts.Exists) {
        return QStringLiteral("there is no such file");
    }
    if (facts.Link) {
        return QStringLiteral("it is a link");
    }
    if (!facts.Regular) {
        return QStringLiteral("it is not a regular file");
    }
    if (facts.Names != 1) {
        return QStringLiteral("it has a second name");
    }
    if (transfers.Writing(path)) {
        return QStringLiteral("a transfer is writing it");
    }
    if (const DownloadEntry* entry = downloads.FindByPath(path)) {
        if (entry->Finished) {
            return QStringLiteral("it is a finished download");
        }
        if (entry->Bot.compare(bot, Qt::CaseInsensitive) != 0) {
            return QStringLiteral("it is the partial of a download from ") + entry->Bot;
        }
    }
    if (size > 0 && facts.Length >= size) {
        return QStringLiteral("it is as long as the offer or longer");
    }
    return {};
}
