/*
 * Runs a timed check that downloads a small text file, stores it in the data folder and compares
 * its first field with this program's version text. The timer tick leads to CheckForNewVersion,
 * whose download carries the comparison as a callback. Each path through the check ends in
 * CheckFinished, whether it was skipped, failed or completed. The file on disk is the only link
 * between download and comparison, so a missing file means there is nothing to report.
 */
#include "updates/VersionCheck.h"

#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>

#include "profiles/ProfileValues.h"
#include "profiles/TextLineFiles.h"
#include "session/AppLog.h"
#include "session/General.h"
#include "session/ProductNames.h"

namespace {

bool IsWebAddress(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

bool Succeeded(QNetworkReply& reply) {
    // A reply without an HTTP status gives 0 here and so counts as failed.
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return reply.error() == QNetworkReply::NoError && status >= 200 && status < 300 &&
           reply.bytesAvailable() <= VersionCheck::kLongestBody;
}

// Written whole or not at all, so that a failed write never leaves part of a version text.
void WriteWholeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return;
    }
    file.write(bytes);
    file.commit();
}

}  // namespace

VersionCheck::VersionCheck(const General& general, AppLog& log, const WebAddresses& web)
    : general_(general), log_(log), web_(web) {
    versionCheckTimer_.setInterval(kVersionCheckIntervalMs);
    versionCheckTimer_.setSingleShot(true);
    connect(&versionCheckTimer_, &QTimer::timeout, this, &VersionCheck::VersionCheckTimerTick);
}

void VersionCheck::VersionCheckTimerTick() {
    // Stops a pending timeout when the tick is called directly, so the check does not run a second
    // time.
    versionCheckTimer_.stop();
    CheckForNewVersion();
}

QString VersionCheck::DataFilePath(const QString& fileName) const {
    return general_.DataFolder + QLatin1Char('/') + fileName;
}

void VersionCheck::CheckForNewVersion() {
    // Without a data folder there is nowhere to keep the file, as with a missing program folder.
    if (general_.Settings.checkfornewversion != 1 || general_.DataFolder.isEmpty()) {
        emit CheckFinished();
        return;
    }
    // The last run's file would otherwise be read when this download fails.
    QFile::remove(DataFilePath(kVersionFileName));
    DownloadToFile(web_.VersionFile(), kVersionFileName, [this] {
        CompareVersionFile();
        emit CheckFinished();
    });
}

void VersionCheck::DownloadToFile(const QString& address, const QString& fileName,
                                  std::function<void()> done) {
    const QUrl url(address);
    if (!IsWebAddress(url)) {
        // Here done runs before DownloadToFile returns; for a web address it runs later, from the
        // finished signal.
        done();
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    QNetworkReply* reply = network_.get(request);
    ++downloads_;
    // A body past the bound is not kept: stop taking it in.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        // The bound is inclusive: 65536 bytes pass, 65537 abort. The abort makes the reply finish
        // with an error, so Succeeded rejects it and done still runs.
        if (received > kLongestBody) {
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, path = DataFilePath(fileName), done = std::move(done)] {
                // Deletion waits for the event loop, so the reply can still be read below.
                reply->deleteLater();
                // Lowered before done, so the callback no longer sees this download counted.
                --downloads_;
                if (Succeeded(*reply)) {
                    WriteWholeFile(path, reply->readAll());
                }
                done();
            });
}

void VersionCheck::CompareVersionFile() {
    const std::optional<QStringList> lines = ReadTextLines(DataFilePath(kVersionFileName));
    if (!lines || lines->isEmpty()) {
        return;
    }
    const QString newest = FirstField(lines->first());
    // Requiring the name keeps an unrelated page served with a 2xx status from being announced as
    // a version. The test is for difference, not order, so an older version text is announced too.
    if (newest.toLower().contains(QLatin1String("gleaner")) && newest != general_.AppVersionText &&
        !newest.isEmpty()) {
        log_.AddToLog(QStringLiteral("New version of Gleaner available at ") + web_.WebPage());
    }
}
