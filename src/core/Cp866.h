#pragma once

#include <QByteArrayView>
#include <QString>

namespace core {

// DOS Cyrillic, the code page of many dBase III files.
QString decodeCp866(QByteArrayView bytes);

} // namespace core
