#include "platform/FileChecksums.h"

#include <array>

namespace {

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
    std::uint32_t c = ~crc;
    for (qsizetype i = 0; i < size; ++i) {
        c = kCrcTable[(c ^ static_cast<unsigned char>(data[i])) & 0xFFu] ^ (c >> 8);
    }
    return ~c;
}

FileChecksumJob::FileChecksumJob(QString path, bool md5, bool crc32, QObject* parent)
    : QObject(parent), path_(std::move(path)), file_(path_) {
    if (md5) {
        md5_.emplace(QCryptographicHash::Md5);
    }
    if (crc32) {
        crc_ = 0;
    }
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &FileChecksumJob::Step);
}

void FileChecksumJob::Start() {
    if (!file_.open(QIODevice::ReadOnly)) {
        // Reported from the event loop, like every other outcome.
        QTimer::singleShot(0, this, [this, error = file_.errorString()] { Finish(error); });
        return;
    }
    buffer_.resize(kPieceBytes);
    timer_.start();
}

void FileChecksumJob::Step() {
    if (!file_.isOpen()) {
        return;
    }
    const qint64 read = file_.read(buffer_.data(), buffer_.size());
    if (read < 0) {
        Finish(file_.errorString());
        return;
    }
    if (md5_) {
        md5_->addData(QByteArrayView(buffer_.constData(), read));
    }
    if (crc_) {
        *crc_ = Crc32Update(*crc_, buffer_.constData(), read);
    }
    if (read == 0) {
        Finish();
    }
}

void FileChecksumJob::Finish(const QString& error) {
    timer_.stop();
    file_.close();
    buffer_ = QByteArray();
    FileChecksums sums;
    sums.Error = error;
    if (error.isEmpty() && md5_) {
        sums.Md5 = QString::fromLatin1(md5_->result().toHex());
    }
    if (error.isEmpty() && crc_) {
        sums.Crc32 = QStringLiteral("%1").arg(*crc_, 8, 16, QLatin1Char('0'));
    }
    emit Finished(sums);
}
