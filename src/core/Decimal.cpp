#include "core/Decimal.h"

#include <limits>

namespace core {

namespace {

bool mulPow10(qint64 v, int n, qint64& out)
{
    out = v;
    for (int i = 0; i < n; ++i) {
        if (qMulOverflow(out, qint64(10), &out))
            return false;
    }
    return true;
}

} // namespace

Decimal::Decimal(qint64 unscaled, int scale)
    : unscaled_(unscaled)
    , scale_(qBound(0, scale, kMaxScale))
{
}

std::optional<Decimal> Decimal::parse(QStringView text)
{
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    qint64 value = 0;
    int scale = 0;
    bool point = false;
    bool digits = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        digits = true;
        if (point) {
            if (scale == kMaxScale)
                return std::nullopt;
            ++scale;
        }
        if (qMulOverflow(value, qint64(10), &value) || qAddOverflow(value, qint64(c.unicode() - '0'), &value))
            return std::nullopt;
    }
    if (!digits)
        return std::nullopt;
    return Decimal(negative ? -value : value, scale);
}

std::optional<Decimal> Decimal::rescaled(int scale) const
{
    scale = qBound(0, scale, kMaxScale);
    if (scale >= scale_) {
        qint64 v;
        if (!mulPow10(unscaled_, scale - scale_, v))
            return std::nullopt;
        return Decimal(v, scale);
    }
    qint64 divisor;
    mulPow10(1, scale_ - scale, divisor);
    qint64 q = unscaled_ / divisor;
    const qint64 r = unscaled_ % divisor;
    if (r != 0 && (r < 0 ? -r : r) * 2 >= divisor)
        q += unscaled_ < 0 ? -1 : 1;
    return Decimal(q, scale);
}

Decimal Decimal::normalized() const
{
    Decimal d = *this;
    while (d.scale_ > 0 && d.unscaled_ % 10 == 0) {
        d.unscaled_ /= 10;
        --d.scale_;
    }
    return d;
}

QString Decimal::toString() const
{
    // Work on the magnitude as unsigned so that the smallest qint64 prints too.
    const bool negative = unscaled_ < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(unscaled_) : quint64(unscaled_);
    QString digits = QString::number(magnitude);
    if (scale_ > 0) {
        if (digits.size() <= scale_)
            digits = QString(scale_ - digits.size() + 1, QLatin1Char('0')) + digits;
        digits.insert(digits.size() - scale_, QLatin1Char('.'));
    }
    return negative ? QLatin1Char('-') + digits : digits;
}

double Decimal::toDouble() const
{
    return toString().toDouble();
}

int Decimal::compare(const Decimal& a, const Decimal& b)
{
    const int scale = qMax(a.scale_, b.scale_);
    const auto ra = a.rescaled(scale);
    const auto rb = b.rescaled(scale);
    if (ra && rb)
        return ra->unscaled_ < rb->unscaled_ ? -1 : (ra->unscaled_ > rb->unscaled_ ? 1 : 0);
    const double da = a.toDouble();
    const double db = b.toDouble();
    return da < db ? -1 : (da > db ? 1 : 0);
}

} // namespace core
