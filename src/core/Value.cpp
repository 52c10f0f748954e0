#include "core/Value.h"

namespace core {

namespace {

// The number in text[from, from + n), or -1 when those are not all digits.
int digits(QStringView text, qsizetype from, qsizetype n)
{
    if (from + n > text.size())
        return -1;
    int v = 0;
    for (qsizetype i = from; i < from + n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

} // namespace

QString isoText(const QDateTime& dt)
{
    // By hand: this runs for every date written, and the printf family is slow here.
    const QDate d = dt.date();
    const QTime t = dt.time();
    char16_t buf[23];
    auto put = [&buf](int at, int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            buf[at + i] = char16_t(u'0' + value % 10);
    };
    put(0, d.year(), 4);
    buf[4] = u'-';
    put(5, d.month(), 2);
    buf[7] = u'-';
    put(8, d.day(), 2);
    buf[10] = u' ';
    put(11, t.hour(), 2);
    buf[13] = u':';
    put(14, t.minute(), 2);
    buf[16] = u':';
    put(17, t.second(), 2);
    buf[19] = u'.';
    put(20, t.msec(), 3);
    return QString(reinterpret_cast<const QChar*>(buf), 23);
}

QDateTime parseDateTime(QStringView t)
{
    t = t.trimmed();
    int y, mo, d;
    qsizetype rest;
    if (t.size() >= 10 && t[4] == u'-' && t[7] == u'-') {
        y = digits(t, 0, 4), mo = digits(t, 5, 2), d = digits(t, 8, 2);
    } else if (t.size() >= 10 && t[2] == u'.' && t[5] == u'.') {
        d = digits(t, 0, 2), mo = digits(t, 3, 2), y = digits(t, 6, 4);
    } else {
        return {};
    }
    rest = 10;
    const QDate date(y, mo, d);
    if (y < 0 || mo < 0 || d < 0 || !date.isValid())
        return {};
    int h = 0, mi = 0, sec = 0, ms = 0;
    if (rest < t.size() && (t[rest] == u' ' || t[rest] == u'T')) {
        h = digits(t, rest + 1, 2);
        if (rest + 3 >= t.size() || t[rest + 3] != u':')
            return {};
        mi = digits(t, rest + 4, 2);
        rest += 6;
        if (rest < t.size() && t[rest] == u':') {
            sec = digits(t, rest + 1, 2);
            rest += 3;
            if (rest < t.size() && t[rest] == u'.') {
                qsizetype n = 0;
                int frac = 0;
                while (rest + 1 + n < t.size() && t[rest + 1 + n].isDigit()) {
                    if (n < 3)
                        frac = frac * 10 + t[rest + 1 + n].digitValue();
                    ++n;
                }
                for (qsizetype k = n; k < 3; ++k)
                    frac *= 10;
                ms = frac;
                rest += 1 + n;
            }
        }
        if (h < 0 || mi < 0 || sec < 0)
            return {};
    }
    // A zone suffix ("Z", "+03:00") is ignored: the values are local to the register.
    if (rest < t.size() && t[rest] != u'Z' && t[rest] != u'+' && t[rest] != u'-')
        return {};
    const QTime time(h, mi, sec, ms);
    return time.isValid() ? QDateTime(date, time, Qt::UTC) : QDateTime();
}

qint64 Value::toInteger() const
{
    switch (type()) {
    case Type::Integer: return std::get<qint64>(data_);
    case Type::Decimal: {
        const auto d = std::get<core::Decimal>(data_).rescaled(0);
        return d ? d->unscaled() : 0;
    }
    case Type::Double: return qRound64(std::get<double>(data_));
    case Type::Text: return std::get<QString>(data_).trimmed().toLongLong();
    default: return 0;
    }
}

core::Decimal Value::toDecimal() const
{
    switch (type()) {
    case Type::Integer: return core::Decimal::fromInteger(std::get<qint64>(data_));
    case Type::Decimal: return std::get<core::Decimal>(data_);
    case Type::Double: {
        // 15 significant digits: what a double holds exactly enough for money.
        const auto d = core::Decimal::parse(QString::number(std::get<double>(data_), 'g', 15));
        return d ? d->normalized() : core::Decimal();
    }
    case Type::Text: {
        const auto d = core::Decimal::parse(std::get<QString>(data_));
        return d ? *d : core::Decimal();
    }
    default: return {};
    }
}

double Value::toDouble() const
{
    switch (type()) {
    case Type::Integer: return double(std::get<qint64>(data_));
    case Type::Decimal: return std::get<core::Decimal>(data_).toDouble();
    case Type::Double: return std::get<double>(data_);
    case Type::Text: return std::get<QString>(data_).trimmed().toDouble();
    default: return 0.0;
    }
}

QString Value::toText() const
{
    switch (type()) {
    case Type::Null: return {};
    case Type::Integer: return QString::number(std::get<qint64>(data_));
    case Type::Decimal: return std::get<core::Decimal>(data_).toString();
    case Type::Double: return QString::number(std::get<double>(data_), 'g', 15);
    case Type::Text: return std::get<QString>(data_);
    case Type::DateTime: return isoText(std::get<QDateTime>(data_));
    case Type::Bytes: return QString::fromLatin1(std::get<QByteArray>(data_).toHex());
    }
    return {};
}

QDateTime Value::toDateTime() const
{
    if (type() == Type::DateTime)
        return std::get<QDateTime>(data_);
    if (type() == Type::Text)
        return parseDateTime(std::get<QString>(data_));
    return {};
}

QByteArray Value::toBytes() const
{
    if (type() == Type::Bytes)
        return std::get<QByteArray>(data_);
    return toText().toUtf8();
}

} // namespace core
