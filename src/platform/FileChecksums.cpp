/*
 * Computes a file's MD5 and CRC-32 in one pass, either at once through Compute or on the
 * background pools through Start. Both run ComputeUntil, which asks a callback before each piece
 * whether to stop. The result of a background run is queued to the application object's thread,
 * where a weak pointer and the shared cancel flag decide whether Finished is emitted.
 */
#include "platform/FileChecksums.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QPointer>
#include <array>

#include "platform/BackgroundPools.h"

namespace {

constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) {
            // Bits leave at the low end, so the polynomial is in its reflected form. For i = 128,
            // seven shifts bring c to 1 and the eighth step gives 0xEDB88320.
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[i] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

// Start with crc 0 and pass each result to the next call. The inversion on entry undoes the one on
// the previous exit, so pieces give the same sum as one run; a size of 0 returns crc unchanged.
std::uint32_t Crc32Update(std::uint32_t crc, const char* data, qsizetype size) {
    std::uint32_t c = ~crc;
    for (qsizetype i = 0; i < size; ++i) {
        c = kCrcTable[(c ^ static_cast<unsigned char>(data[i])) & 0xFFu] ^ (c >> 8);
    }
    return ~c;
}

FileChecksumJob::FileChecksumJob(QString path, bool md5, bool crc32, BackgroundPools& pools,
                                 QObject* parent)
    : QObject(parent), path_(std::move(path)), md5_(md5), crc32_(crc32), pools_(pools) {}

FileChecksumJob::~FileChecksumJob() {
    // Only sets the flag and does not wait, so the hashing must not touch the job's members.
    Cancel();
}

void FileChecksumJob::Cancel() {
    *cancelled_ = true;
}

void FileChecksumJob::Start() {
    const QPointer<FileChecksumJob> self(this);
    // The job may be gone while this runs, so the path, the choices and the flag are captured as
    // copies, and self is looked at only in the queued call.
    pools_.StartCheck(
        [self, path = path_, md5 = md5_, crc32 = crc32_, cancelled = cancelled_, pools = &pools_] {
            // The pools wait for their checks before they go, so they outlive this.
            const std::optional<FileChecksums> sums =
                ComputeUntil(path, md5, crc32, [&] { return *cancelled || pools->Stopping(); });
            if (!sums) {
                return;
            }
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, cancelled, sums = *sums] {
                    // Cancelled while the outcome was on its way: still nothing is heard.
                    if (self && !*cancelled) {
                        emit self->Finished(sums);
                    }
                },
                Qt::QueuedConnection);
        });
}

FileChecksums FileChecksumJob::Compute(const QString& path, bool md5, bool crc32) {
    // The callback never asks to stop, so there is always a value to dereference.
    return *ComputeUntil(path, md5, crc32, [] { return false; });
}

std::optional<FileChecksums> FileChecksumJob::ComputeUntil(const QString& path, bool md5,
                                                           bool crc32,
                                                           const std::function<bool()>& stopped) {
    FileChecksums sums;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        sums.Error = file.errorString();
        return sums;
    }
    QCryptographicHash md5Hash(QCryptographicHash::Md5);
    std::uint32_t crc = 0;
    QByteArray piece(kPieceBytes, Qt::Uninitialized);
    for (;;) {
        if (stopped()) {
            return std::nullopt;
        }
        // The last piece may be short, so only the count read is hashed: 10 MiB comes as 4, 4 and
        // 2 MiB, then 0 ends the loop.
        const qint64 read = file.read(piece.data(), piece.size());
        if (read < 0) {
            sums.Error = file.errorString();
            // Both sums are still empty here, so a failed read never yields the sum of a part.
            return sums;
        }
        if (read == 0) {
            break;
        }
        if (md5) {
            md5Hash.addData(QByteArrayView(piece.constData(), read));
        }
        if (crc32) {
            crc = Crc32Update(crc, piece.constData(), read);
        }
    }
    if (md5) {
        sums.Md5 = QString::fromLatin1(md5Hash.result().toHex());
    }
    if (crc32) {
        // Padded to eight digits: 0x1A2B becomes "00001a2b", and an empty file gives "00000000".
        sums.Crc32 = QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0'));
    }
    return sums;
}
