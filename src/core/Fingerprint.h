#pragma once

#include <QByteArrayView>
#include <QIODevice>
#include <QString>

namespace core {

// MD5 of a whole file as 32 upper-case hex digits, read in 4096-byte blocks. Throws FileError.
QString fileFingerprint(const QString& path);
// The same over an open device, from its current position to its end (or `size` bytes when known).
QString deviceFingerprint(QIODevice& device, qint64 size = -1);

// The common CRC-32 (reflected 0xEDB88320, initial all ones, result inverted).
quint32 crc32(QByteArrayView bytes);
// 8 upper-case hex digits with leading zeros.
QString crc32Text(quint32 crc);

} // namespace core
