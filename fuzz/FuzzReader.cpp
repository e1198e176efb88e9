/*
 * Cuts the input into pieces from one offset that the reads move on, so the order of calls decides
 * what each gets.
 */
#include "FuzzReader.h"

#include <algorithm>

#include "FuzzInput.h"

uint8_t FuzzReader::Byte() {
    return Done() ? 0 : data_[at_++];
}

int FuzzReader::Number16() {
    // Read in its own statement, as + does not fix which operand runs first; bytes 1 and 2 give
    // 258.
    const int high = Byte();
    return high * 256 + Byte();
}

QByteArray FuzzReader::Bytes(size_t most) {
    const size_t taken = std::min(most, size_ - std::min(at_, size_));
    const QByteArray bytes(reinterpret_cast<const char*>(data_ + at_),
                           static_cast<qsizetype>(taken));
    at_ += taken;
    return bytes;
}

QString FuzzReader::Text(size_t most) {
    const size_t taken = std::min(most, size_ - std::min(at_, size_));
    const QString text = FuzzText(data_ + at_, taken);
    at_ += taken;
    return text;
}

QByteArray FuzzReader::Line() {
    const uint8_t* const start = data_ + std::min(at_, size_);
    const uint8_t* const end = data_ + size_;
    const uint8_t* const feed = std::find(start, end, '\n');
    // With "ab\ncd" from the start, at_ becomes 3, past the line feed.
    at_ = static_cast<size_t>(feed - data_) + (feed == end ? 0 : 1);
    return QByteArray(reinterpret_cast<const char*>(start), static_cast<qsizetype>(feed - start));
}
