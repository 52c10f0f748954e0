#include "core/Cp1251.h"

#include <algorithm>
#include <array>

namespace core {

namespace {

constexpr std::array<char16_t, 128> kHighHalf = {
#include "core/cp1251_table.inc"
};

// Unicode -> byte for the high half, as a sorted table built once.
struct ReverseEntry {
    char16_t code;
    unsigned char byte;
};

const std::array<ReverseEntry, 127>& reverseTable()
{
    static const std::array<ReverseEntry, 127> table = [] {
        std::array<ReverseEntry, 127> t{};
        std::size_t n = 0;
        for (std::size_t i = 0; i < kHighHalf.size(); ++i) {
            if (kHighHalf[i] != 0xFFFD)
                t[n++] = {kHighHalf[i], static_cast<unsigned char>(0x80 + i)};
        }
        std::sort(t.begin(), t.end(), [](const ReverseEntry& a, const ReverseEntry& b) { return a.code < b.code; });
        return t;
    }();
    return table;
}

int byteFor(char32_t code)
{
    if (code < 0x80)
        return static_cast<int>(code);
    if (code > 0xFFFF)
        return -1;
    const auto& t = reverseTable();
    auto it = std::lower_bound(t.begin(), t.end(), code,
                               [](const ReverseEntry& e, char32_t c) { return e.code < c; });
    return (it != t.end() && it->code == code) ? it->byte : -1;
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
