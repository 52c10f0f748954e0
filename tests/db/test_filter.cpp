#include "QtPrinters.h"
#include "TestDatabase.h"
#include "db/Catalogue.h"
#include "db/Error.h"
#include "db/Filter.h"
#include "db/FilterSyntax.h"

#include <gtest/gtest.h>

using core::Decimal;
using core::Value;
using db::FilterCondition;
using Op = db::FilterOperator;
using Type = core::Value::Type;

namespace {

QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::UTC);
}

struct CellCase {
    const char* text;
    Type type;
    std::optional<Op> op; // nullopt: no condition
    std::vector<Value> values;
    bool fails = false;
};

} // namespace

TEST(FilterCell, OneTableOfInputs)
{
    const CellCase cases[] = {
        {"", Type::Text, std::nullopt, {}},
        {"   ", Type::Integer, std::nullopt, {}},
        {"Иванов", Type::Text, Op::Equal, {QStringLiteral("Иванов")}},
        {"  Петров ", Type::Text, Op::Equal, {QStringLiteral("Петров")}},
        {"О'Брайен", Type::Text, Op::Equal, {QStringLiteral("О'Брайен")}},
        {"\" с пробелами \"", Type::Text, Op::Equal, {QStringLiteral(" с пробелами ")}},
        {"\"<>a\"\"b\"", Type::Text, Op::Equal, {QStringLiteral("<>a\"b")}},
        {"\"незакрыта", Type::Text, std::nullopt, {}, true},
        {"\"a\" b", Type::Text, std::nullopt, {}, true},
        {"=", Type::Text, Op::IsNull, {}},
        {"<>", Type::DateTime, Op::IsNotNull, {}},
        {"=\"\"", Type::Text, Op::Equal, {QString()}},
        {"<>2024", Type::Integer, Op::NotEqual, {qint64(2024)}},
        {">-5", Type::Integer, Op::Greater, {qint64(-5)}},
        {"<10", Type::Integer, Op::Less, {qint64(10)}},
        {">= 12,5", Type::Decimal, Op::GreaterOrEqual, {Decimal(125, 1)}},
        {"<=0.75", Type::Double, Op::LessOrEqual, {Decimal(75, 2)}},
        {"12,5", Type::Integer, std::nullopt, {}, true},
        {"12,5,1", Type::Decimal, std::nullopt, {}, true},
        {"1 000", Type::Decimal, std::nullopt, {}, true},
        {"abc", Type::Integer, std::nullopt, {}, true},
        {">", Type::Integer, std::nullopt, {}, true},
        // a date without a time is its whole day
        {"05.03.2024", Type::DateTime, Op::InRange, {at(2024, 3, 5), at(2024, 3, 6)}},
        {"<>31.12.2024", Type::DateTime, Op::OutOfRange, {at(2024, 12, 31), at(2025, 1, 1)}},
        {">05.03.2024", Type::DateTime, Op::GreaterOrEqual, {at(2024, 3, 6)}},
        {"<=05.03.2024", Type::DateTime, Op::Less, {at(2024, 3, 6)}},
        {"05.03.2024 0:00", Type::DateTime, Op::Equal, {at(2024, 3, 5)}},
        {">=01.01.2024 8:30", Type::DateTime, Op::GreaterOrEqual, {at(2024, 1, 1, 8, 30)}},
        {"31.02.2024", Type::DateTime, std::nullopt, {}, true},
        {"2024-03-05", Type::DateTime, std::nullopt, {}, true},
        {"~ван", Type::Text, Op::Like, {QStringLiteral("%ван%")}},
        {"~Ив%", Type::Text, Op::Like, {QStringLiteral("Ив%")}},
        {"!~_М%", Type::Text, Op::NotLike, {QStringLiteral("_М%")}},
        {"~5", Type::Integer, std::nullopt, {}, true},
        {"(1; 2 ;3 )", Type::Integer, Op::In, {qint64(1), qint64(2), qint64(3)}},
        {"!( 10,5 ; 7)", Type::Decimal, Op::NotIn, {Decimal(105, 1), Decimal::fromInteger(7)}},
        {"(Анна; \"Б; В\"; Ё)",
         Type::Text,
         Op::In,
         {QStringLiteral("Анна"), QStringLiteral("Б; В"), QStringLiteral("Ё")}},
        {"(01.01.2024; 02.01.2024)", Type::DateTime, Op::In, {at(2024, 1, 1), at(2024, 1, 2)}},
        {"(1;;2)", Type::Integer, std::nullopt, {}, true},
        {"(1; x)", Type::Integer, std::nullopt, {}, true},
        {"(1; 2", Type::Integer, std::nullopt, {}, true},
        {"x", Type::Bytes, std::nullopt, {}, true},
    };
    for (const CellCase& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        const db::FilterCell cell = db::parseFilterCell(text, QStringLiteral("F"), c.type);
        if (c.fails) {
            EXPECT_FALSE(cell.ok());
            EXPECT_FALSE(cell.condition.has_value());
            continue;
        }
        ASSERT_TRUE(cell.ok()) << cell.error.toStdString();
        ASSERT_EQ(cell.condition.has_value(), c.op.has_value());
        if (!c.op)
            continue;
        EXPECT_EQ(cell.condition->field, QStringLiteral("F"));
        EXPECT_EQ(cell.condition->op, *c.op);
        EXPECT_EQ(cell.condition->values, c.values);
    }
}

TEST(FilterRender, StableColumnOrderPlaceholdersAndValues)
{
    const QStringList declared{QStringLiteral("Files_year"), QStringLiteral("Files_month"), QStringLiteral("Pers_fam"),
                               QStringLiteral("SANK_OUT"), QStringLiteral("Sluch_ds1")};
    // Given out of column order and in another case: the text follows the columns and their spelling.
    const QList<FilterCondition> conditions{
        {QStringLiteral("sluch_DS1"), Op::NotIn, {QStringLiteral("J06.9"), QStringLiteral("Z00")}},
        {QStringLiteral("SANK_OUT"), Op::IsNull, {}},
        {QStringLiteral("PERS_FAM"), Op::Like, {QStringLiteral("%ван%")}},
        {QStringLiteral("Files_year"), Op::Equal, {2024}},
        {QStringLiteral("Files_month"), Op::GreaterOrEqual, {3}},
    };
    const db::FilterFragment f = db::renderFilter(conditions, declared);
    EXPECT_EQ(f.sql, QStringLiteral("Files_year = :FILTER_1 AND Files_month >= :FILTER_2 AND Pers_fam LIKE :FILTER_3"
                                    " AND SANK_OUT IS NULL AND Sluch_ds1 NOT IN (:FILTER_4, :FILTER_5)"));
    const QList<std::pair<QString, Value>> expected{{QStringLiteral("FILTER_1"), 2024},
                                                    {QStringLiteral("FILTER_2"), 3},
                                                    {QStringLiteral("FILTER_3"), QStringLiteral("%ван%")},
                                                    {QStringLiteral("FILTER_4"), QStringLiteral("J06.9")},
                                                    {QStringLiteral("FILTER_5"), QStringLiteral("Z00")}};
    EXPECT_EQ(f.values, expected);
    EXPECT_TRUE(db::renderFilter({}, declared).sql.isEmpty());
}

TEST(FilterRender, OnlyDeclaredPlainColumnNamesReachTheText)
{
    const QStringList declared{QStringLiteral("YEAR"), QStringLiteral("bad name")};
    EXPECT_THROW(db::renderFilter({{QStringLiteral("YEAR = 1 OR 1"), Op::Equal, {1}}}, declared), db::Error);
    EXPECT_THROW(db::renderFilter({{QStringLiteral("bad name"), Op::Equal, {1}}}, declared), db::Error);
    EXPECT_THROW(db::renderFilter({{QStringLiteral("YEAR"), Op::Equal, {}}}, declared), db::Error);
    EXPECT_THROW(db::renderFilter({{QStringLiteral("YEAR"), Op::In, {}}}, declared), db::Error);
}

namespace {

QString stored(const char* name, db::Dialect dialect = db::Dialect::SqlServer)
{
    return db::Catalogue::instance().text(QString::fromLatin1(name), dialect);
}

} // namespace

TEST(FilterLine, StoredListStatements)
{
    const QString cond = QStringLiteral("YEAR = :FILTER_1 AND MONTH = :FILTER_2");
    struct Case {
        const char* statement;
        QString conditions;
        QString expected;
    };
    const Case cases[] = {
        {"review_expertise_files", {}, QStringLiteral("SELECT *\nFROM Files\nWHERE\n/*Filter*/ (1=1)")},
        {"review_reexpert_qry_all", cond,
         QStringLiteral("select * from vAll_Re\nwhere \n/*Filter*/ (YEAR = :FILTER_1 AND MONTH = :FILTER_2)")},
        {"export_qry_files", cond,
         QStringLiteral("select * from \n(select ff.id_files,id_zglv_pers,ff.Filename , CODE,CODE_MO,YEAR,MONTH,"
                        "NSCHET,DSCHET,SUMMAV,CreateDate,COMENTS, exp_date\nfrom ZGLV_PERS zf join\n"
                        "files ff on filename1=ff.filename) tt\nwhere\n"
                        "/*FILTER*/ (YEAR = :FILTER_1 AND MONTH = :FILTER_2)\n;")},
    };
    // The browser's list: its select list is its own, its lines from FROM on are the system's.
    for (const db::Dialect d : {db::Dialect::SqlServer, db::Dialect::Sqlite}) {
        const QString text = stored("review_qry_view", d);
        const QString tail = QStringLiteral("FROM vView\nWHERE\n/*Filter*/ %1\n"
                                            "and IDSERV_first is not null\nand SL_ID_first is not null;");
        ASSERT_TRUE(text.startsWith(QStringLiteral("SELECT\n")) && text.endsWith(tail.arg(QStringLiteral("1<>1"))));
        const QString head = text.left(text.size() - tail.arg(QStringLiteral("1<>1")).size());
        EXPECT_EQ(db::replaceFilterLine(text, cond), head + tail.arg(QStringLiteral("(") + cond + QLatin1Char(')')));
        EXPECT_EQ(db::replaceFilterLine(text, {}), head + tail.arg(QStringLiteral("(1=1)")));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        for (const db::Dialect d : {db::Dialect::SqlServer, db::Dialect::Sqlite}) {
            const auto out = db::replaceFilterLine(stored(c.statement, d), c.conditions);
            ASSERT_TRUE(out.has_value());
            EXPECT_EQ(*out, c.expected);
        }
    }
    // Form 2: only its filter line changes, on both engines.
    for (const db::Dialect d : {db::Dialect::SqlServer, db::Dialect::Sqlite}) {
        const QString text = stored("reports_form2_query", d);
        const auto out = db::replaceFilterLine(text, cond);
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(*out, QString(text).replace(QStringLiteral("/*FILTER*/ 1<>1"),
                                              QStringLiteral("/*FILTER*/ (") + cond + QLatin1Char(')')));
    }
}

TEST(FilterLine, MarkerRules)
{
    // The first marked line only, found without regard to case at the very start of a line.
    EXPECT_EQ(db::replaceFilterLine(QStringLiteral("a\r\n/*filter*/ x\r\n/*Filter*/ y"), QStringLiteral("c")),
              QStringLiteral("a\r\n/*filter*/ (c)\r\n/*Filter*/ y"));
    EXPECT_EQ(db::replaceFilterLine(QStringLiteral("/*FILTER*/"), {}), QStringLiteral("/*FILTER*/ (1=1)"));
    EXPECT_FALSE(db::replaceFilterLine(QStringLiteral("select 1 where  /*Filter*/ 1=1"), QStringLiteral("c")));
    EXPECT_FALSE(db::replaceFilterLine(QStringLiteral("select 1 /* Filter */"), QStringLiteral("c")));
}

class FilterOnEngine : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        k = std::make_unique<testing_support::KorvalisDatabase>(GetParam(), dir, false);
        c = &k->connection();
        c->exec(QStringLiteral("CREATE TABLE flt_probe (id int, fam nvarchar(40), amount numeric(15,2), at datetime)"));
        const QList<std::tuple<int, QString, Value, Value>> rows{
            {1, QStringLiteral("Иванов"), Decimal(1250, 2), QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC)},
            {2, QStringLiteral("О'Брайен"), Decimal(700, 2), Value()},
            {3, QStringLiteral("Петров"), Value(), QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC)},
        };
        for (const auto& [id, fam, amount, when] : rows)
            c->exec(QStringLiteral("INSERT INTO flt_probe VALUES (:ID, :FAM, :A, :AT)"),
                    {{QStringLiteral("ID"), id},
                     {QStringLiteral("FAM"), fam},
                     {QStringLiteral("A"), amount},
                     {QStringLiteral("AT"), when}});
    }
    void TearDown() override
    {
        if (c)
            c->exec(QStringLiteral("DROP TABLE flt_probe"));
    }

    QList<qint64> idsWhere(const QStringList& cells)
    {
        const QStringList fields{QStringLiteral("fam"), QStringLiteral("amount"), QStringLiteral("at")};
        const Type types[] = {Type::Text, Type::Decimal, Type::DateTime};
        QList<FilterCondition> conditions;
        for (int i = 0; i < cells.size(); ++i) {
            const db::FilterCell cell = db::parseFilterCell(cells[i], fields[i], types[i]);
            EXPECT_TRUE(cell.ok()) << cell.error.toStdString();
            if (cell.condition)
                conditions.append(*cell.condition);
        }
        const auto st = db::applyFilter(QStringLiteral("SELECT id FROM flt_probe\nWHERE\n/*Filter*/ 1<>1\nORDER BY id"),
                                        {}, db::renderFilter(conditions, fields));
        EXPECT_TRUE(st.has_value());
        const db::ResultSet r = c->query(st->sql, st->params);
        QList<qint64> ids;
        for (int i = 0; i < r.rowCount(); ++i)
            ids.append(r.value(i, 0).toInteger());
        return ids;
    }

    QTemporaryDir dir;
    std::unique_ptr<testing_support::KorvalisDatabase> k;
    db::Connection* c = nullptr;
};

TEST_P(FilterOnEngine, ValuesTravelAsParameters)
{
    EXPECT_EQ(idsWhere({}), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(idsWhere({QStringLiteral("О'Брайен")}), (QList<qint64>{2}));
    EXPECT_EQ(idsWhere({QStringLiteral("x' OR '1'='1")}), QList<qint64>{});
    EXPECT_EQ(idsWhere({QStringLiteral("(Петров; Иванов)"), QStringLiteral(">=12,5")}), (QList<qint64>{1}));
    EXPECT_EQ(idsWhere({QString(), QStringLiteral("=")}), (QList<qint64>{3}));
    EXPECT_EQ(idsWhere({QString(), QString(), QStringLiteral("<05.03.2024")}), (QList<qint64>{3}));
    EXPECT_EQ(idsWhere({QString(), QString(), QStringLiteral("05.03.2024")}), (QList<qint64>{1}));
}

INSTANTIATE_TEST_SUITE_P(Engines, FilterOnEngine, ::testing::ValuesIn(testing_support::testEngines()),
                         [](const auto& param_info) { return param_info.param.toStdString(); });
