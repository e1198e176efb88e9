#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class AppLog;
class WebAddresses;
struct General;

// Shortly after start-up, fetches the version file from the maker's web host and logs a notice
// when it names a version other than this one. The fetch never blocks: the rest of the check
// runs when the download ends.
class VersionCheck : public QObject {
    Q_OBJECT
public:
    VersionCheck(const General& general, AppLog& log, const WebAddresses& web);

    static constexpr int kVersionCheckIntervalMs = 500;
    // A version file is one short line; a longer body is no version file and is not kept.
    static constexpr qint64 kLongestBody = 64 * 1024;
    static constexpr int kTransferTimeoutMs = 30000;
    // The version file's name in the data folder.
    static inline const QString kVersionFileName = QStringLiteral("version.txt");

    void EnableTimer() { versionCheckTimer_.start(); }
    void DisableTimer() { versionCheckTimer_.stop(); }
    const QTimer& VersionCheckTimer() const { return versionCheckTimer_; }
    void VersionCheckTimerTick();

    void CheckForNewVersion();
    // Fetches an http or https address and stores the body, byte for byte, as the named file in
    // the data folder when the reply is a success (2xx); then calls done, whatever happened.
    void DownloadToFile(const QString& address, const QString& fileName,
                        std::function<void()> done);
    // Downloads under way.
    int Downloads() const { return downloads_; }
    // Logs a notice when the stored version file names a version other than this one.
    void CompareVersionFile();

signals:
    // A check has run to its end, notice or not.
    void CheckFinished();

private:
    QString DataFilePath(const QString& fileName) const;

    const General& general_;
    AppLog& log_;
    const WebAddresses& web_;
    QTimer versionCheckTimer_;
    int downloads_ = 0;
    // Last, so that it goes first: its replies end while everything they reach is still here.
    QNetworkAccessManager network_;
};
