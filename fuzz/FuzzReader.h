#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// The input read from its start as the choices of a script: bytes, small numbers and text; past
// its end every read gives zeros or nothing, so that a short input is a script all the same.
class FuzzReader {
public:
    FuzzReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Done() const { return at_ >= size_; }
    uint8_t Byte();
    // Two bytes, the first the more significant.
    int Number16();
    // At most that many bytes, fewer at the end.
    QByteArray Bytes(size_t most);
    // At most that many bytes, decoded as the intake decodes a line.
    QString Text(size_t most);
    // Up to the next line feed (not kept) or the end.
    QByteArray Line();

private:
    const uint8_t* const data_;
    const size_t size_;
    size_t at_ = 0;
};
