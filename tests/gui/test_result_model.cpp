#include "QtPrinters.h"
#include "gui/ResultModel.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

using core::Decimal;
using core::Value;
using gui::GridColumn;

namespace {

db::ResultSet cases(const std::vector<std::tuple<int, QString, Value>>& rows)
{
    db::ResultSet r({{QStringLiteral("ID"), Value::Type::Integer},
                     {QStringLiteral("FAM"), Value::Type::Text},
                     {QStringLiteral("SUMV"), Value::Type::Decimal}});
    for (const auto& [id, fam, sum] : rows)
        r.appendRow({qint64(id), fam, sum});
    return r;
}

QStringList column(const gui::ResultModel& m, int c)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out.append(m.data(m.index(r, c)).toString());
    return out;
}

class ResultModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        model.setColumns({GridColumn{QStringLiteral("fam"), QStringLiteral("Пациент|Фамилия")},
                          GridColumn{QStringLiteral("sumv"), QStringLiteral("Сумма"), 0, true, true},
                          GridColumn{QStringLiteral("id"), QStringLiteral("Номер")}});
        model.setKeyField(QStringLiteral("id"));
        model.setResult(cases({{1, QStringLiteral("Петров"), Decimal(10, 2)},
                               {2, QStringLiteral("Иванов"), Decimal(250, 2)},
                               {3, QStringLiteral("Иванов"), Decimal(10, 2)},
                               {4, QStringLiteral("Алексеев"), Value()}}));
    }

    gui::ResultModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

} // namespace

TEST_F(ResultModelTest, ClicksSortByTwoColumnsTheSecondDescending)
{
    model.clickSort(0, false);
    EXPECT_EQ(column(model, 2), (QStringList{"4", "2", "3", "1"}));
    model.clickSort(1, true);
    model.clickSort(1, true); // the second click turns the added marker over
    EXPECT_EQ(model.sort(), (QList<gui::GridSort>{{0, false}, {1, true}}));
    EXPECT_EQ(column(model, 2), (QStringList{"4", "2", "3", "1"}));
    EXPECT_EQ(column(model, 1), (QStringList{"", "2,5", "0,1", "0,1"}));
    model.clickSort(0, true);
    EXPECT_EQ(column(model, 2), (QStringList{"1", "2", "3", "4"}));
    model.clickSort(2, false); // a plain click leaves one marker
    model.clickSort(2, false);
    EXPECT_EQ(model.sort(), (QList<gui::GridSort>{{2, true}}));
    EXPECT_EQ(column(model, 2), (QStringList{"4", "3", "2", "1"}));
}

TEST_F(ResultModelTest, MarksFollowTheRecordsAcrossASortAndARead)
{
    model.setMarked(model.rowOfKey(qint64(3)), true);
    model.setMarked(model.rowOfKey(qint64(1)), true);
    model.setMarked(model.rowOfKey(qint64(2)), true);
    model.setMarked(model.rowOfKey(qint64(2)), false);
    model.clickSort(0, false);
    for (int id : {1, 3})
        EXPECT_TRUE(model.isMarked(model.rowOfKey(qint64(id)))) << id;
    EXPECT_FALSE(model.isMarked(model.rowOfKey(qint64(2))));
    EXPECT_EQ(model.headerData(model.rowOfKey(qint64(3)), Qt::Vertical).toString(), QStringLiteral("✓ 3"));
    EXPECT_EQ(model.headerData(model.rowOfKey(qint64(2)), Qt::Vertical).toString(), QStringLiteral("2"));

    // Read again: record 1 is gone, 5 is new, the rest come in another order.
    model.setResult(cases({{5, QStringLiteral("Борисов"), Decimal(1, 0)},
                           {3, QStringLiteral("Иванов"), Decimal(10, 2)},
                           {2, QStringLiteral("Иванов"), Decimal(250, 2)}}));
    EXPECT_EQ(model.markedKeys(), (QList<Value>{qint64(3)}));
    EXPECT_EQ(column(model, 0), (QStringList{"Борисов", "Иванов", "Иванов"})); // the sort was kept
    EXPECT_TRUE(model.isMarked(model.rowOfKey(qint64(3))));
    model.setAllMarked(true);
    EXPECT_EQ(model.markedKeys().size(), 3);
    model.clearRows();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.markedCount(), 0);
    EXPECT_EQ(model.columnType(1), Value::Type::Decimal); // the kinds stay for the filter row
}

TEST_F(ResultModelTest, FooterSumsExactlyAndTitles)
{
    EXPECT_EQ(model.footerText(1), QStringLiteral("2,7"));
    EXPECT_EQ(model.footerText(0), QString());
    EXPECT_TRUE(model.hasFooter());
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Фамилия"));
    EXPECT_EQ(model.column(0).band(), QStringLiteral("Пациент"));
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
    model.setResult(cases({}));
    EXPECT_EQ(model.footerText(1), QStringLiteral("0"));
}

TEST_F(ResultModelTest, BlocksAppendInArrivalOrderAndTheSortAppliesOnceComplete)
{
    model.clickSort(0, false);
    model.setMarked(model.rowOfKey(qint64(3)), true);
    const db::ResultSet shape = cases({});
    model.startRows(shape.columns());
    EXPECT_EQ(model.rowCount(), 0);
    auto block = [&](const std::vector<std::tuple<int, QString, Value>>& rows) {
        db::ResultSet b(shape.columns(), db::ResultSet::Storage::Compact);
        for (const auto& [id, fam, sum] : rows)
            b.appendRow({qint64(id), fam, sum});
        return b;
    };
    model.appendRows(block({{7, QStringLiteral("Яковлев"), Decimal(100, 2)}, {3, QStringLiteral("Иванов"), Value()}}));
    model.appendRows(block({{5, QStringLiteral("Борисов"), Decimal(5, 1)}}));
    EXPECT_EQ(column(model, 2), (QStringList{"7", "3", "5"})); // as they came
    EXPECT_EQ(model.footerText(1), QStringLiteral("1,5"));     // summed as they came
    EXPECT_TRUE(model.isMarked(model.rowOfKey(qint64(3))));    // the mark found its record again
    model.finishRows();
    EXPECT_EQ(column(model, 2), (QStringList{"5", "3", "7"}));
    EXPECT_EQ(column(model, 1), (QStringList{"0,5", "", "1"}));
}
