#pragma once

#include <QByteArray>
#include <QString>

namespace core {

// What the encoder does with a character Windows-1251 has no byte for.
enum class Unmappable {
    CharacterReference, // "&#NNNN;" — for XML content, so nothing is lost
    QuestionMark,       // "?" — what Windows itself substitutes (file codes, DBF fields)
};

QByteArray encodeCp1251(QStringView text, Unmappable policy = Unmappable::CharacterReference);
// True when every character of the text has a Windows-1251 byte.
bool fitsCp1251(QStringView text);
// The unassigned byte 0x98 decodes to U+FFFD.
QString decodeCp1251(QByteArrayView bytes);

} // namespace core
