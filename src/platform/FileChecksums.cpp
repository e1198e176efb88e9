/*
 * Computes a file's MD5 and CRC-32 in one pass over its content. Start hands copies of the path
 * and flags to a pool thread, which runs Compute and posts the result to the application object's
 * thread, where Finished is emitted.
 */
#include "platform/FileChecksums.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QPointer>
#include <QThreadPool>
#include <array>

namespace {

// Entry i is what eight shift steps, lowest bit first, make of byte i. For i = 128, seven shifts
// bring c to 1 and the eighth gives 0xEDB88320.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[i] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

std::uint32_t Crc32Update(std::uint32_t crc, const char* data, qsizetype size) {
    // The inversion here undoes the one at the previous call's return, so pieces can be chained:
    // begin with 0 and pass each result on.
    std::uint32_t c = ~crc;
    for (qsizetype i = 0; i < size; ++i) {
        c = kCrcTable[(c ^ static_cast<unsigned char>(data[i])) & 0xFFu] ^ (c >> 8);
    }
    return ~c;
}

FileChecksumJob::FileChecksumJob(QString path, bool md5, bool crc32, QObject* parent)
    : QObject(parent), path_(std::move(path)), md5_(md5), crc32_(crc32) {}

void FileChecksumJob::Start() {
    // The pool thread must not touch the job, which may be destroyed meanwhile; it works on copies
    // and merely carries this guarded pointer along.
    const QPointer<FileChecksumJob> self(this);
    QThreadPool::globalInstance()->start([self, path = path_, md5 = md5_, crc32 = crc32_] {
        const FileChecksums sums = Compute(path, md5, crc32);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, sums] {
                if (self) {
                    emit self->Finished(sums);
                }
            },
            Qt::QueuedConnection);
    });
}

FileChecksums FileChecksumJob::Compute(const QString& path, bool md5, bool crc32) {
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
        const qint64 read = file.read(piece.data(), piece.size());
        // A read that fails midway returns the reason alone, with both sums left empty.
        if (read < 0) {
            sums.Error = file.errorString();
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
