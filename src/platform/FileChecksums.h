#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class BackgroundPools;

// The CRC-32 that names like "[1A2B3C4D]" carry (the zip and PNG one), continued over more data.
std::uint32_t Crc32Update(std::uint32_t crc, const char* data, qsizetype size);

// What a checksum run found: lower-case hex of each sum asked for, or the reason it failed.
struct FileChecksums {
    QString Md5;
    QString Crc32;
    QString Error;
};

// Hashes a file on the pools' checks, a piece at a time, so that a large file (or a slow disk)
// never holds the window up; the outcome comes back as the Finished signal, on the thread that
// started it. A job that is cancelled, or destroyed, stops hashing at its next piece and never
// reports; so does every job once the pools shut down.
class FileChecksumJob : public QObject {
    Q_OBJECT
public:
    FileChecksumJob(QString path, bool md5, bool crc32, BackgroundPools& pools,
                    QObject* parent = nullptr);
    ~FileChecksumJob() override;

    static constexpr qint64 kPieceBytes = 4 * 1024 * 1024;

    void Start();
    void Cancel();
    // Hashes the file here and now.
    static FileChecksums Compute(const QString& path, bool md5, bool crc32);

signals:
    void Finished(const FileChecksums& sums);

private:
    // None when stopped() said so before a piece.
    static std::optional<FileChecksums> ComputeUntil(const QString& path, bool md5, bool crc32,
                                                     const std::function<bool()>& stopped);

    const QString path_;
    const bool md5_;
    const bool crc32_;
    BackgroundPools& pools_;
    // Shared with the hashing, which may outlive the job by a piece.
    const std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>();
};
