#include "core/Fingerprint.h"

#include "core/Error.h"

#include <QCryptographicHash>
#include <QFile>
#include <array>

namespace core {

namespace {

constexpr qint64 kBlock = 4096;

const std::array<quint32, 256>& crcTable()
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

struct ReadFailure {
    QString reason;
};

QString hashDevice(QIODevice& device, qint64 size)
{
    QCryptographicHash md5(QCryptographicHash::Md5);
    char block[kBlock];
    qint64 total = 0;
    while (size < 0 || total < size) {
        const qint64 n = device.read(block, kBlock);
        if (n < 0)
            throw ReadFailure{device.errorString()};
        if (n == 0)
            break;
        md5.addData(QByteArrayView(block, n));
        total += n;
    }
    return QString::fromLatin1(md5.result().toHex().toUpper());
}

} // namespace

QString deviceFingerprint(QIODevice& device, qint64 size)
{
    try {
        return hashDevice(device, size);
    } catch (const ReadFailure& f) {
        throw Error(f.reason);
    }
}

QString fileFingerprint(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError::cannotOpen(path, file.errorString());
    try {
        return hashDevice(file, file.size());
    } catch (const ReadFailure& f) {
        throw FileError::cannotRead(path, f.reason);
    }
}

quint32 crc32(QByteArrayView bytes)
{
    const auto& table = crcTable();
    quint32 c = 0xFFFFFFFFu;
    for (char ch : bytes)
        c = table[(c ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QString crc32Text(quint32 crc)
{
    return QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace core
