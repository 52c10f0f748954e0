#pragma once

#include <QByteArray>
#include <QString>

namespace core {

// A compound file (the OLE2 container of .xls workbooks) holding one stream in its root, with
// 512-byte sectors. A stream shorter than 4096 bytes is padded with zeros to that length, so it
// lives in ordinary sectors and no mini stream is needed; readers stop at the data's own end.
QByteArray compoundFile(const QString& streamName, const QByteArray& stream);

} // namespace core
