#pragma once

#include "core/Decimal.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <variant>

namespace core {

// "YYYY-MM-DD", optionally followed by " HH:MM[:SS[.fff]]" or "THH:MM…", or "DD.MM.YYYY" with an
// optional time: a naive date-time, or an invalid one. No time-zone lookups: this runs per value.
QDateTime parseDateTime(QStringView text);
// "YYYY-MM-DD HH:MM:SS.fff": how the engines store and compare date-times.
QString isoText(const QDateTime& dt);

// A typed database value. Date-times are naive (no zone): they are held as UTC so that no
// daylight-saving rule can shift or drop an hour.
class Value {
public:
    enum class Type { Null, Integer, Decimal, Double, Text, DateTime, Bytes };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : data_(qint64(v)) {}
    Value(qint64 v) : data_(v) {}
    Value(core::Decimal v) : data_(v) {}
    Value(double v) : data_(v) {}
    Value(const QString& v) : data_(v) {}
    Value(const char* v) : data_(QString::fromUtf8(v)) {}
    Value(const QDateTime& v) : data_(naive(v)) {}
    Value(QDate v) : data_(QDateTime(v, QTime(0, 0), Qt::UTC)) {}
    Value(const QByteArray& v) : data_(v) {}

    Type type() const { return static_cast<Type>(data_.index()); }
    bool isNull() const { return type() == Type::Null; }

    // Typed access; a value of another type converts where the conversion is exact.
    qint64 toInteger() const;
    core::Decimal toDecimal() const;
    double toDouble() const;
    QString toText() const; // the raw text: integers in digits, decimals with a point, ISO date-times
    QDateTime toDateTime() const;
    QByteArray toBytes() const;

    bool operator==(const Value& other) const { return data_ == other.data_; }

private:
    static QDateTime naive(const QDateTime& v)
    {
        return v.isValid() ? QDateTime(v.date(), v.time(), Qt::UTC) : QDateTime();
    }

    std::variant<std::monostate, qint64, core::Decimal, double, QString, QDateTime, QByteArray> data_;
};

} // namespace core
