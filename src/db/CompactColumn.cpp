#include "db/CompactColumn.h"

#include <bit>

namespace db {

namespace {

// Texts looked up for repeats per column and block: enough for codes and names, bounded for a
// column where every row differs (policy numbers, surnames).
constexpr qsizetype kSeenTexts = 512;

using Type = core::Value::Type;

} // namespace

CompactColumn::Kind CompactColumn::kindOf(const core::Value& v)
{
    switch (v.type()) {
    case Type::Null: return Kind::Empty;
    case Type::Integer: return Kind::Integer;
    case Type::Decimal: return Kind::Decimal;
    case Type::Double: return Kind::Double;
    case Type::DateTime: return v.toDateTime().isValid() ? Kind::DateTime : Kind::Values;
    case Type::Text: return Kind::Text;
    case Type::Bytes: return Kind::Values;
    }
    return Kind::Values;
}

void CompactColumn::pushSlot()
{
    switch (kind_) {
    case Kind::Empty: break;
    case Kind::Integer:
    case Kind::Double:
    case Kind::DateTime: numbers_.push_back(0); break;
    case Kind::Decimal:
        numbers_.push_back(0);
        scales_.push_back(0);
        break;
    case Kind::Text: spans_.push_back({}); break;
    case Kind::Values: values_.emplace_back(); break;
    }
}

void CompactColumn::start(Kind kind)
{
    // The rows so far were all null: their slots are made now.
    kind_ = kind;
    for (int r = 0; r < count_; ++r)
        pushSlot();
}

void CompactColumn::toValues()
{
    std::vector<core::Value> values;
    values.reserve(std::size_t(count_) + 1);
    for (int r = 0; r < count_; ++r)
        values.push_back(value(r));
    numbers_ = {};
    scales_ = {};
    spans_ = {};
    text_ = QString();
    seen_ = {};
    values_ = std::move(values);
    kind_ = Kind::Values;
}

CompactColumn::Span CompactColumn::textSpan(const QString& text)
{
    const auto length = quint32(text.size());
    if (!spans_.empty() && spans_.back().length == length &&
        QStringView(text_).mid(spans_.back().start, length) == text)
        return spans_.back(); // the same as the row above
    if (const auto it = seen_.constFind(text); it != seen_.cend())
        return it.value();
    const Span span{quint32(text_.size()), length};
    text_.append(text);
    if (seen_.size() < kSeenTexts)
        seen_.insert(text, span);
    return span;
}

void CompactColumn::append(const core::Value& v)
{
    const Kind k = kindOf(v);
    if (count_ % 64 == 0)
        nulls_.push_back(0);
    if (k == Kind::Empty) {
        nulls_.back() |= quint64(1) << (count_ % 64);
        pushSlot();
        ++count_;
        return;
    }
    if (kind_ == Kind::Empty)
        start(k);
    else if (kind_ != k && kind_ != Kind::Values)
        toValues();
    switch (kind_) {
    case Kind::Empty: break;
    case Kind::Integer: numbers_.push_back(v.toInteger()); break;
    case Kind::Double: numbers_.push_back(std::bit_cast<qint64>(v.toDouble())); break;
    case Kind::DateTime: numbers_.push_back(v.toDateTime().toMSecsSinceEpoch()); break;
    case Kind::Decimal: {
        const core::Decimal d = v.toDecimal();
        numbers_.push_back(d.unscaled());
        scales_.push_back(qint8(d.scale()));
        break;
    }
    case Kind::Text: spans_.push_back(textSpan(v.toText())); break;
    case Kind::Values: values_.push_back(v); break;
    }
    ++count_;
}

core::Value CompactColumn::value(int row) const
{
    if (kind_ == Kind::Values)
        return values_[std::size_t(row)];
    if (kind_ == Kind::Empty || isNull(row))
        return {};
    const auto r = std::size_t(row);
    switch (kind_) {
    case Kind::Integer: return core::Value(numbers_[r]);
    case Kind::Double: return core::Value(std::bit_cast<double>(numbers_[r]));
    case Kind::DateTime: return core::Value(QDateTime::fromMSecsSinceEpoch(numbers_[r], Qt::UTC));
    case Kind::Decimal: return core::Value(core::Decimal(numbers_[r], scales_[r]));
    case Kind::Text: return core::Value(QString(text_.constData() + spans_[r].start, qsizetype(spans_[r].length)));
    case Kind::Empty:
    case Kind::Values: break;
    }
    return {};
}

void CompactColumn::squeeze()
{
    seen_ = {};
    nulls_.shrink_to_fit();
    numbers_.shrink_to_fit();
    scales_.shrink_to_fit();
    spans_.shrink_to_fit();
    text_.squeeze();
    values_.shrink_to_fit();
}

} // namespace db
