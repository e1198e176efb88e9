#include "FuzzInput.h"

#include <QByteArray>
#include <QFile>

#include "platform/TextCodec.h"

QString FuzzText(const uint8_t* data, size_t size) {
    return DecodeWireText(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
}

bool WriteFuzzFile(const QString& path, const uint8_t* data, size_t size) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) ==
               static_cast<qint64>(size);
}
