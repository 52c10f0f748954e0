#include "monitoring/ReturnXml.h"

#include "core/Cp1251.h"
#include "core/TextFile.h"
#include "core/ValueText.h"
#include "db/ResultSet.h"

#include <cstring>

namespace monitoring {

QString returnText(const core::Value& value, ValueKind kind)
{
    const QString text = core::valueText(value);
    switch (kind) {
    case ValueKind::Text: return text;
    case ValueKind::Date: return core::dateTextToIso(text);
    case ValueKind::Decimal: return core::decimalPoint(text);
    }
    return text;
}

namespace {

constexpr qsizetype kFirstCapacity = 64 * 1024;

// Digits of n into out (room for 20 characters); returns their count.
int integerText(qint64 n, char* out)
{
    char digits[20];
    quint64 magnitude = n < 0 ? quint64(0) - quint64(n) : quint64(n);
    int count = 0;
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    int length = 0;
    if (n < 0)
        out[length++] = '-';
    while (count > 0)
        out[length++] = digits[--count];
    return length;
}

// YYYY-MM-DD into out; false for a year outside 1 to 9999.
bool isoDateText(QDate d, char* out)
{
    const int y = d.year(), m = d.month(), day = d.day();
    if (y < 1 || y > 9999)
        return false;
    const char text[10] = {char('0' + y / 1000),
                           char('0' + y / 100 % 10),
                           char('0' + y / 10 % 10),
                           char('0' + y % 10),
                           '-',
                           char('0' + m / 10),
                           char('0' + m % 10),
                           '-',
                           char('0' + day / 10),
                           char('0' + day % 10)};
    std::memcpy(out, text, sizeof text);
    return true;
}

// The decimal conversion of the value's display text, done on the digits: trailing zeros gone,
// a point, and a second digit where only one is left after it.
int decimalText(const core::Decimal& value, char* out)
{
    const core::Decimal d = value.normalized();
    int n = d.write(out);
    if (d.scale() == 1)
        out[n++] = '0';
    return n;
}

} // namespace

ReturnDocument::ReturnDocument()
{
    bytes_.resize(kFirstCapacity);
    ascii(core::XmlLineWriter::kDeclaration, qsizetype(std::strlen(core::XmlLineWriter::kDeclaration)));
    ascii("\r\n", 2);
}

void ReturnDocument::grow(qsizetype n)
{
    bytes_.resize(std::max(2 * bytes_.size(), used_ + n));
}

void ReturnDocument::text(QStringView text)
{
    // Most content is ASCII with nothing to escape: copied as it stands.
    const qsizetype n = text.size();
    const char16_t* s = text.utf16();
    char* out = extend(n);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c >= 0x80 || c == u'&' || c == u'<' || c == u'>') {
            used_ -= n; // taken back: the text goes the long way
            const QByteArray b = core::encodeCp1251(core::xmlEscape(text), core::Unmappable::CharacterReference);
            ascii(b.constData(), b.size());
            return;
        }
        out[i] = char(c);
    }
}

void ReturnDocument::start(QStringView name, int indent, bool closing)
{
    const qsizetype n = indent + (closing ? 2 : 1);
    char* out = extend(n);
    std::memset(out, ' ', std::size_t(indent));
    out[indent] = '<';
    if (closing)
        out[indent + 1] = '/';
    // Element names are the kinds' own ASCII names.
    text(name);
    ascii(">", 1);
}

void ReturnDocument::end(QStringView name)
{
    ascii("</", 2);
    text(name);
    ascii(">\r\n", 3);
}

void ReturnDocument::open(QStringView name, int indent)
{
    start(name, indent, false);
    ascii("\r\n", 2);
}

void ReturnDocument::close(QStringView name, int indent)
{
    start(name, indent, true);
    ascii("\r\n", 2);
}

void ReturnDocument::element(QStringView name, QStringView content, int indent)
{
    start(name, indent, false);
    text(content);
    end(name);
}

void ReturnDocument::value(QStringView tag, const core::Value& v, int indent, ValueKind kind)
{
    element(tag, returnText(v, kind), indent);
}

void ReturnDocument::writer(QStringView tag, const core::Value& v, ValueKind kind)
{
    char buf[core::Decimal::kMaxText + 2];
    int n = -1;
    switch (v.type()) {
    case core::Value::Type::Null: return;
    case core::Value::Type::Integer:
        if (kind != ValueKind::Date) // a date of digits is the text conversion's business
            n = integerText(v.toInteger(), buf);
        break;
    case core::Value::Type::Decimal:
        if (kind == ValueKind::Decimal)
            n = decimalText(v.toDecimal(), buf);
        break;
    case core::Value::Type::DateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return;
        if (kind == ValueKind::Date && isoDateText(dt.date(), buf))
            n = 10;
        break;
    }
    default: break;
    }
    if (n >= 0) {
        start(tag, 9, false);
        ascii(buf, n);
        end(tag);
        return;
    }
    const QString t = returnText(v, kind);
    if (!t.isEmpty())
        element(tag, t, 9);
}

void ReturnDocument::toxml(const db::ResultSet& result, int row, ValueKind kind, const QString& tag)
{
    writer(tag, result.value(row, tag), kind);
}

QByteArray returnFileBytes(const QStringList& lines)
{
    // One text and one conversion for the whole file rather than one per line.
    QString text = lines.join(QLatin1String("\r\n"));
    if (!lines.isEmpty())
        text.append(QLatin1String("\r\n"));
    return core::encodeCp1251(text, core::Unmappable::CharacterReference);
}

} // namespace monitoring
