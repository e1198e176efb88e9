#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

// The CRC-32 that names like "[1A2B3C4D]" carry (the zip and PNG one), continued over more data.
std::uint32_t Crc32Update(std::uint32_t crc, const char* data, qsizetype size);

// What a checksum run found: lower-case hex of each sum asked for, or the reason it failed.
struct FileChecksums {
    QString Md5;
    QString Crc32;
    QString Error;
};

// Hashes a file beside the event loop, a piece at a time, so that a large file (or a slow disk)
// never holds the window up; the outcome comes back as the Finished signal, on the thread that
// started it. A job that is destroyed first hears nothing.
class FileChecksumJob : public QObject {
    Q_OBJECT
public:
    FileChecksumJob(QString path, bool md5, bool crc32, QObject* parent = nullptr);

    static constexpr qint64 kPieceBytes = 4 * 1024 * 1024;

    void Start();
    // Hashes the file here and now.
    static FileChecksums Compute(const QString& path, bool md5, bool crc32);

signals:
    void Finished(const FileChecksums& sums);

private:
    const QString path_;
    const bool md5_;
    const bool crc32_;
};
