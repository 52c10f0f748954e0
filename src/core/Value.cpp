#include "core/Value.h"

namespace core {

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
    case Type::DateTime: return std::get<QDateTime>(data_).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case Type::Bytes: return QString::fromLatin1(std::get<QByteArray>(data_).toHex());
    }
    return {};
}

QDateTime Value::toDateTime() const
{
    if (type() == Type::DateTime)
        return std::get<QDateTime>(data_);
    if (type() == Type::Text) {
        const QString s = std::get<QString>(data_).trimmed();
        for (const char* f : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"}) {
            QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(f));
            if (dt.isValid())
                return naive(dt);
        }
    }
    return {};
}

QByteArray Value::toBytes() const
{
    if (type() == Type::Bytes)
        return std::get<QByteArray>(data_);
    return toText().toUtf8();
}

} // namespace core
