#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <compare>
#include <optional>

namespace core {

// An exact decimal: an unscaled integer and a number of digits after the point. Money is
// numeric(15,2); values up to 18 significant digits are held without loss.
class Decimal {
public:
    static constexpr int kMaxScale = 18;

    Decimal() = default;
    Decimal(qint64 unscaled, int scale);
    static Decimal fromInteger(qint64 value) { return {value, 0}; }

    // "-1234.50", "1234", "+0.5", ".5"; a comma is not a decimal point here. Nothing else.
    static std::optional<Decimal> parse(QStringView text);
    static std::optional<Decimal> parse(QByteArrayView text); // the same over Latin-1 bytes

    qint64 unscaled() const { return unscaled_; }
    int scale() const { return scale_; }

    // The same value with the given scale, rounded half away from zero; nullopt on overflow.
    std::optional<Decimal> rescaled(int scale) const;
    // Trailing zeros after the point removed.
    Decimal normalized() const;

    // With a point and every digit of the scale: "1234.50".
    QString toString() const;
    // The same text into `out`, which holds any value (kMaxText bytes); returns its length.
    static constexpr int kMaxText = 24;
    int write(char* out) const;
    double toDouble() const;

    friend bool operator==(const Decimal& a, const Decimal& b) { return compare(a, b) == 0; }
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) { return compare(a, b) <=> 0; }

private:
    static int compare(const Decimal& a, const Decimal& b);

    qint64 unscaled_ = 0;
    int scale_ = 0;
};

} // namespace core
