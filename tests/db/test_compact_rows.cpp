#include "core/Decimal.h"
#include "db/Error.h"
#include "db/ResultSet.h"
#include "db/RowOrder.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

using core::Value;
using db::ResultSet;

// A column per way a listing's values come: each value must come back as it went in, whatever
// the column held before it (a kind that changes half-way, nulls first, texts repeated or not).
std::vector<std::vector<Value>> columnsOfValues()
{
    const QDateTime noon(QDate(2024, 1, 15), QTime(12, 30, 5, 250), Qt::UTC);
    return {
        {qint64(1), Value(), qint64(-9007199254740993LL), qint64(0)},
        {core::Decimal(150050, 2), core::Decimal(-5, 3), Value(), core::Decimal(7, 0)},
        {0.1, Value(), -2.5e300, 0.0},
        {noon, Value(QDate(1900, 1, 1)), Value(), Value(QDateTime())},
        {QStringLiteral("Иванов"), QStringLiteral("Иванов"), QString(), QStringLiteral("Ёлкин")},
        {Value(), Value(), QStringLiteral("поздно"), Value()},
        {qint64(5), QStringLiteral("5"), core::Decimal(5, 0), QByteArray("\0\1", 2)},
        {QByteArray("abc"), Value(), QByteArray(), QByteArray("abc")},
    };
}

TEST(CompactRows, EveryValueComesBackAsItWentIn)
{
    const auto values = columnsOfValues();
    QList<db::Column> columns;
    for (std::size_t c = 0; c < values.size(); ++c)
        columns.append({QStringLiteral("c%1").arg(c), Value::Type::Text, 0});
    ResultSet compact(columns, ResultSet::Storage::Compact);
    const int rows = 4 * 4096 + 3; // across blocks
    for (int r = 0; r < rows; ++r) {
        std::vector<Value> row;
        for (const auto& column : values)
            row.push_back(column[std::size_t(r) % column.size()]);
        compact.appendRow(std::move(row));
    }
    ASSERT_EQ(compact.rowCount(), rows);
    for (int r = 0; r < rows; r += 997) {
        for (std::size_t c = 0; c < values.size(); ++c) {
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
            const Value& want = values[c][std::size_t(r) % values[c].size()];
            EXPECT_EQ(compact.cell(r, int(c)), want);
            EXPECT_EQ(compact.cell(r, int(c)).type(), want.type());
        }
    }
    EXPECT_THROW((void)compact.value(0, 0), db::Error);
}

TEST(CompactRows, BlocksTakenOverAndCopiesKeepTheirRows)
{
    const QList<db::Column> columns{{QStringLiteral("id"), Value::Type::Integer, 0},
                                    {QStringLiteral("name"), Value::Type::Text, 0, false}};
    ResultSet whole(columns, ResultSet::Storage::Compact);
    for (int b = 0; b < 3; ++b) {
        ResultSet block(columns, ResultSet::Storage::Compact);
        for (int r = 0; r < 150; ++r)
            block.appendRow({qint64(b * 150 + r), QStringLiteral("n%1").arg(b * 150 + r)});
        block.squeeze();
        whole.appendRows(std::move(block));
        EXPECT_TRUE(block.isEmpty());
    }
    ASSERT_EQ(whole.rowCount(), 450);
    // An expression column learns its kind from the first value that is not null.
    EXPECT_TRUE(whole.columns()[1].typed);
    const ResultSet copy = whole;
    whole.appendRow({qint64(450), QStringLiteral("later")});
    EXPECT_EQ(copy.rowCount(), 450);
    EXPECT_EQ(whole.cell(450, 1).toText(), QStringLiteral("later"));
    for (int r : {0, 149, 150, 299, 449})
        EXPECT_EQ(copy.cell(r, u"name").toText(), QStringLiteral("n%1").arg(r));
    // Sorting reads the compact values as the grid shows them.
    const std::vector<int> order = db::sortedRows(whole, {{0, true}});
    EXPECT_EQ(order.front(), 450);
    EXPECT_EQ(order.back(), 0);
}

} // namespace
