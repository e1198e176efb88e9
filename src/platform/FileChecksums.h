#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <optional>

// The CRC-32 that names like "[1A2B3C4D]" carry (the zip and PNG one), continued over more data.
std::uint32_t Crc32Update(std::uint32_t crc, const char* data, qsizetype size);

// What a checksum run found: lower-case hex of each sum asked for, or the reason it failed.
struct FileChecksums {
    QString Md5;
    QString Crc32;
    QString Error;
};

// Hashes a file a piece at a time from the event loop, so that a large file never holds the
// window up: each step reads one piece. The step is public, for tests to drive.
class FileChecksumJob : public QObject {
    Q_OBJECT
public:
    FileChecksumJob(QString path, bool md5, bool crc32, QObject* parent = nullptr);

    static constexpr qint64 kPieceBytes = 4 * 1024 * 1024;

    void Start();
    // Reads and hashes one piece; Finished is emitted after the last.
    void Step();
    bool Running() const { return timer_.isActive(); }

signals:
    void Finished(const FileChecksums& sums);

private:
    void Finish(const QString& error = {});

    QString path_;
    QFile file_;
    std::optional<QCryptographicHash> md5_;
    std::optional<std::uint32_t> crc_;
    QByteArray buffer_;
    QTimer timer_;
};
