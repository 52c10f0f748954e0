#include "core/Cp1251.h"

#include <array>

namespace core {

namespace {

constexpr std::array<char16_t, 128> kHighHalf = {
#include "core/cp1251_table.inc"
};

// Unicode -> byte for the whole basic plane, built once: the encoder runs for every character written.
// 0 marks a character the code page lacks (U+0000 itself is handled before the lookup).
const std::array<unsigned char, 0x10000>& reverseTable()
{
    static const std::array<unsigned char, 0x10000> table = [] {
        std::array<unsigned char, 0x10000> t{};
        for (int b = 1; b < 0x80; ++b)
            t[std::size_t(b)] = static_cast<unsigned char>(b);
        for (std::size_t i = 0; i < kHighHalf.size(); ++i) {
            if (kHighHalf[i] != 0xFFFD)
                t[kHighHalf[i]] = static_cast<unsigned char>(0x80 + i);
        }
        return t;
    }();
    return table;
}

int byteFor(char32_t code)
{
    if (code == 0)
        return 0;
    if (code > 0xFFFF)
        return -1;
    const unsigned char b = reverseTable()[code];
    return b ? b : -1;
}

} // namespace

QByteArray encodeCp1251(QStringView text, Unmappable policy)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(code)) {
            code = 0xFFFD; // a lone half of a pair is not a character
        }
        const int b = byteFor(code);
        if (b >= 0)
            out.append(static_cast<char>(b));
        else if (policy == Unmappable::CharacterReference)
            out.append("&#").append(QByteArray::number(static_cast<uint>(code))).append(';');
        else
            out.append('?');
    }
    return out;
}

bool fitsCp1251(QStringView text)
{
    for (QChar c : text) {
        if (byteFor(c.unicode()) < 0)
            return false;
    }
    return true;
}

QString decodeCp1251(QByteArrayView bytes)
{
    QString out;
    out.resize(bytes.size());
    QChar* dst = out.data();
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        *dst++ = QChar(b < 0x80 ? char16_t(b) : kHighHalf[b - 0x80]);
    }
    return out;
}

} // namespace core
