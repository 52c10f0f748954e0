#include "db/RowOrder.h"

#include <algorithm>
#include <numeric>

namespace db {

namespace {

using Type = core::Value::Type;

bool isNumber(Type t)
{
    return t == Type::Integer || t == Type::Decimal || t == Type::Double;
}

template <typename T>
int threeWay(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareNumbers(const core::Value& a, const core::Value& b)
{
    if (a.type() == Type::Double || b.type() == Type::Double)
        return threeWay(a.toDouble(), b.toDouble());
    if (a.type() == Type::Integer && b.type() == Type::Integer)
        return threeWay(a.toInteger(), b.toInteger());
    return threeWay(a.toDecimal(), b.toDecimal());
}

int rank(Type t)
{
    switch (t) {
    case Type::Null: return 0;
    case Type::Integer:
    case Type::Decimal:
    case Type::Double: return 1;
    case Type::DateTime: return 2;
    case Type::Text: return 3;
    case Type::Bytes: return 4;
    }
    return 5;
}

} // namespace

ValueOrder::ValueOrder() : collator_(QLocale(QLocale::Russian, QLocale::Russia))
{
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
}

int ValueOrder::compare(const core::Value& a, const core::Value& b) const
{
    const Type ta = a.type();
    const Type tb = b.type();
    if (isNumber(ta) && isNumber(tb))
        return compareNumbers(a, b);
    if (ta != tb)
        return threeWay(rank(ta), rank(tb));
    switch (ta) {
    case Type::Null: return 0;
    case Type::DateTime: return threeWay(a.toDateTime(), b.toDateTime());
    case Type::Text: {
        const int c = collator_.compare(a.toText(), b.toText());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case Type::Bytes: return threeWay(a.toBytes(), b.toBytes());
    default: return 0;
    }
}

std::vector<int> sortedRows(const ResultSet& result, const QList<SortKey>& keys)
{
    std::vector<int> rows(std::size_t(result.rowCount()));
    std::iota(rows.begin(), rows.end(), 0);
    if (keys.isEmpty())
        return rows;
    // Each key column read once: a compact result makes its values anew at every reading.
    std::vector<std::vector<core::Value>> columns;
    for (const SortKey& k : keys) {
        std::vector<core::Value> values;
        values.reserve(rows.size());
        for (int r = 0; r < result.rowCount(); ++r)
            values.push_back(result.cell(r, k.column));
        columns.push_back(std::move(values));
    }
    const ValueOrder order;
    std::stable_sort(rows.begin(), rows.end(), [&](int x, int y) {
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const std::vector<core::Value>& v = columns[std::size_t(i)];
            const int c = order.compare(v[std::size_t(x)], v[std::size_t(y)]);
            if (c != 0)
                return keys[i].descending ? c > 0 : c < 0;
        }
        return false;
    });
    return rows;
}

} // namespace db
