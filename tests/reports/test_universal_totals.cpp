// The report's figures over a generated register against the same figures computed from the
// register tables by a plain query, at every level, on both engines.
#include "ReportOracle.h"
#include "SampleRegisters.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "db/Error.h"
#include "intake/IdentificationCommand.h"
#include "intake/RegisterLoad.h"
#include "reports/UniversalReport.h"

#include <QDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <thread>

using namespace reports;
using reports_test::Expected;
using reports_test::Figures;
using reports_test::ServiceRow;

namespace {

const ReportField kUslOk{QStringLiteral("Z_SL_USL_OK"), QStringLiteral("Условия оказания помощи")};
const ReportField kProfil{QStringLiteral("SLUCH_PROFIL"), QStringLiteral("Профиль")};
const ReportField kDs{QStringLiteral("SLUCH_DS1"), QStringLiteral("Диагноз основной")};

class UniversalTotals : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        k = std::make_unique<testing_support::KorvalisDatabase>(GetParam(), dir);
        const QString in = dir.filePath(QStringLiteral("in"));
        QDir().mkpath(in);
        samples::SampleOptions o;
        o.completedCases = 150;
        o.maxServicesPerCase = 3;
        o.sanctionPercent = 30;
        const samples::SamplePair p = samples::writeSamplePair(in, o);
        core::NoProgress progress;
        QStringList lines{p.personalPath};
        intake::RegisterLoad(k->connection(), progress, dir.filePath(QStringLiteral("error.log"))).run(lines);
        ASSERT_TRUE(lines[0].endsWith(QStringLiteral(":Успех!"))) << lines[0].toStdString();
    }
    void identify()
    {
        testing_support::ScriptedPrompter prompter;
        ASSERT_TRUE(intake::IdentificationCommand(k->connection(), prompter).run());
    }
    db::ResultSet run(const UniversalChoices& c) { return UniversalReport(k->connection()).run(c); }

    QTemporaryDir dir;
    std::unique_ptr<testing_support::KorvalisDatabase> k;
};

double num(const db::ResultSet& r, int row, const char* column)
{
    const core::Value& v = r.value(row, QString::fromLatin1(column));
    return v.isNull() ? 0.0 : v.toDouble();
}

void expectFigures(const db::ResultSet& r, int row, const QString& suffix, const char* people, const char* cases,
                   const Figures& f, const std::string& where)
{
    const QByteArray s = suffix.toLatin1();
    EXPECT_EQ(num(r, row, people), double(f.people.size())) << where << " " << people;
    EXPECT_EQ(num(r, row, cases), double(f.cases.size())) << where << " " << cases;
    EXPECT_NEAR(num(r, row, ("SUMP_" + s).constData()), f.sump, 0.005) << where << " SUMP_" << s.constData();
    EXPECT_NEAR(num(r, row, ("MEK_" + s).constData()), f.mek, 0.005) << where;
    EXPECT_NEAR(num(r, row, ("MEE_" + s).constData()), f.mee, 0.005) << where;
    EXPECT_NEAR(num(r, row, ("EKMP_" + s).constData()), f.ekmp, 0.005) << where;
}

// Every row and every level of the report against the oracle.
void expectReport(const db::ResultSet& r, const Expected& e, const std::string& name)
{
    ASSERT_EQ(r.rowCount(), e.level3.size()) << name;
    for (int i = 0; i < r.rowCount(); ++i) {
        const QList<core::Value> v{r.value(i, u"Level1"), r.value(i, u"Level2"), r.value(i, u"Level3")};
        const std::string where = name + " row " + reports_test::levelKey(v).toStdString();
        ASSERT_TRUE(e.level3.contains(reports_test::levelKey(v))) << where;
        const Figures& g = e.level3[reports_test::levelKey(v)];
        EXPECT_EQ(num(r, i, "Chislo_USL"), double(g.services.size())) << where;
        EXPECT_NEAR(num(r, i, "KOL_USL"), g.kol, 0.005) << where;
        EXPECT_NEAR(num(r, i, "SUMV_USL"), g.sumv, 0.005) << where;
        expectFigures(r, i, QStringLiteral("3"), "PeopleLevel3", "SLUCHLevel3", g, where);
        expectFigures(r, i, QStringLiteral("2"), "PeopleLevel2", "SLUCHLevel2",
                      e.level2[reports_test::levelKey(v.mid(0, 2))], where);
        expectFigures(r, i, QStringLiteral("1"), "PeopleLevel1", "SLUCHLevel1",
                      e.level1[reports_test::levelKey(v.mid(0, 1))], where);
        expectFigures(r, i, QStringLiteral("A"), "PeopleAll", "SLUCHAll", e.all, where);
    }
}

} // namespace

TEST_P(UniversalTotals, AgreeWithThePlainQueryAtEveryLevel)
{
    identify();
    const QList<ServiceRow> rows = reports_test::serviceRows(k->connection());
    // The fixture holds what the edge cases need: a case whose first service is an A16 one.
    bool firstExcluded = false;
    for (const ServiceRow& s : rows)
        firstExcluded |= s.usl == s.firstUsl && s.code.startsWith(QLatin1String("A16")) && s.sumM != 0;
    ASSERT_TRUE(firstExcluded);
    auto all = [](const ServiceRow&) { return true; };
    struct Case {
        const char* name;
        std::function<void(UniversalChoices&)> choose;
        std::function<bool(const ServiceRow&)> keep;
    } cases[] = {
        {"three levels",
         [](UniversalChoices& c) {
             c.levels = {kUslOk, kProfil, kDs};
         },
         all},
        {"two levels",
         [](UniversalChoices& c) {
             c.levels = {kProfil, kUslOk, {}};
         },
         all},
        {"one level",
         [](UniversalChoices& c) {
             c.levels = {kDs, {}, {}};
         },
         all},
        {"first and third level",
         [](UniversalChoices& c) {
             c.levels = {kDs, {}, kUslOk};
         },
         all},
        {"only main services, bed-days",
         [](UniversalChoices& c) {
             c.levels = {kUslOk, kDs, {}};
             c.onlyMain = true;
             c.bedDays = true;
         },
         all},
        {"bed-days once per service row",
         [](UniversalChoices& c) {
             c.levels = {kUslOk, {}, {}};
             c.bedDays = true;
         },
         all},
        {"kinds of care 1 and 3",
         [](UniversalChoices& c) {
             c.levels = {kUslOk, kProfil, {}};
             c.kinds = {true, false, true, false};
         },
         [](const ServiceRow& s) { return s.uslOk == 1 || s.uslOk == 3; }},
        {"starts with and in",
         [](UniversalChoices& c) {
             c.levels = {kUslOk, kDs, {}};
             c.conditions[0] = {true, kDs, Operator::StartsWith, QStringLiteral("I"), {}};
             c.conditions[1] = {true, kUslOk, Operator::In, {}, QStringLiteral("1,3")};
         },
         [](const ServiceRow& s) {
             return s.fields[QStringLiteral("SLUCH_DS1")].toText().startsWith(QLatin1Char('I')) &&
                    (s.uslOk == 1 || s.uslOk == 3);
         }},
        {"in with a space keeps the space", // " E11.9" is no diagnosis
         [](UniversalChoices& c) {
             c.levels = {kDs, {}, {}};
             c.conditions[0] = {true, kDs, Operator::In, {}, QStringLiteral("I11.9, E11.9")};
         },
         [](const ServiceRow& s) { return s.fields[QStringLiteral("SLUCH_DS1")].toText() == QLatin1String("I11.9"); }},
        {"in without spaces",
         [](UniversalChoices& c) {
             c.levels = {kDs, {}, {}};
             c.conditions[0] = {true, kDs, Operator::In, {}, QStringLiteral("I11.9,E11.9")};
         },
         [](const ServiceRow& s) {
             const QString ds = s.fields[QStringLiteral("SLUCH_DS1")].toText();
             return ds == QLatin1String("I11.9") || ds == QLatin1String("E11.9");
         }},
        {"period of the case end",
         [](UniversalChoices& c) {
             c.levels = {kUslOk, kDs, {}};
             c.period = true;
             c.from = QDate(2020, 1, 10);
             c.to = QDate(2020, 1, 20);
         },
         [](const ServiceRow& s) {
             return s.date2 >= QDateTime(QDate(2020, 1, 10), QTime(0, 0), Qt::UTC) &&
                    s.date2 <= QDateTime(QDate(2020, 1, 20), QTime(0, 0), Qt::UTC);
         }},
    };
    for (const Case& kase : cases) {
        UniversalChoices c;
        c.period = false;
        kase.choose(c);
        const db::ResultSet r = run(c);
        const Expected e = reports_test::expected(rows, c, kase.keep);
        ASSERT_GT(e.level3.size(), 0) << kase.name;
        expectReport(r, e, kase.name);
    }
}

TEST_P(UniversalTotals, UnidentifiedPersonsCountAsOne)
{
    UniversalChoices c;
    c.period = false;
    c.levels = {kUslOk, {}, {}};
    const db::ResultSet r = run(c);
    ASSERT_GT(r.rowCount(), 0);
    for (int i = 0; i < r.rowCount(); ++i) {
        EXPECT_EQ(num(r, i, "PeopleAll"), 1.0);
        EXPECT_EQ(num(r, i, "PeopleLevel3"), 1.0);
        // With one level the outer levels are empty texts and their totals are the overall ones.
        EXPECT_EQ(r.value(i, u"Level1").toText(), QString());
        EXPECT_EQ(num(r, i, "SLUCHLevel1"), num(r, i, "SLUCHAll"));
        EXPECT_NEAR(num(r, i, "SUMP_1"), num(r, i, "SUMP_A"), 0.005);
    }
}

TEST_P(UniversalTotals, BadFieldFailsWithTheDatabaseTextAndTheNextRunWorks)
{
    UniversalChoices c;
    c.period = false;
    c.levels = {ReportField{QStringLiteral("no_such_column"), QStringLiteral("Удалённое поле")}, {}, {}};
    EXPECT_THROW(run(c), db::Error);
    c.levels = {kUslOk, {}, {}};
    EXPECT_GT(run(c).rowCount(), 0);
}

TEST_P(UniversalTotals, InterruptStopsTheBatchAndLeavesTheConnectionUsable)
{
    db::Connection& c = k->connection();
    if (const QString lacking = testing_support::missingFeature(c, testing_support::Feature::CancelRunningStatement);
        !lacking.isEmpty())
        GTEST_SKIP() << lacking.toStdString();
    std::thread stopper([&c] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        c.interrupt();
    });
    const QString endless =
        c.dialect() == db::Dialect::Sqlite
            ? QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n")
            : QStringLiteral("SELECT count_big(*) AS n FROM sys.all_objects a CROSS JOIN sys.all_objects b "
                             "CROSS JOIN sys.all_objects c");
    try {
        c.query(endless, {}, 60);
        ADD_FAILURE() << "the statement was not stopped";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.kind(), db::Error::Kind::Cancelled) << e.message().toStdString();
    }
    stopper.join();
    EXPECT_EQ(c.query(QStringLiteral("SELECT 1")).value(0, 0).toInteger(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, UniversalTotals, ::testing::ValuesIn(testing_support::testEngines()));

// Each field compared with one of its own values finds rows; compared with a text that no number
// or date can be, a text field finds rows and any other field is refused by name before the engine
// sees the text, the same way on every engine.
TEST_P(UniversalTotals, EveryCatalogueFieldWorksAsLevelAndAsCondition)
{
    UniversalReport report(k->connection());
    const QList<ReportField> fields = report.fields();
    ASSERT_GE(fields.size(), 15);
    const QString foreign = QStringLiteral("нет такого значения");
    QStringList refused;
    for (const ReportField& f : fields) {
        UniversalChoices c;
        c.period = false;
        c.levels = {f, {}, {}};
        c.conditions[0] = {true, f, Operator::Equal, {}, {}};
        try {
            const QStringList values = report.values(c, 0);
            const auto own = std::find_if(values.begin(), values.end(), [](const QString& v) { return !v.isEmpty(); });
            ASSERT_NE(own, values.end()) << f.name.toStdString();
            c.conditions[0].value = *own;
            EXPECT_GT(run(c).rowCount(), 0) << f.name.toStdString() << " = " << own->toStdString();
            c.conditions[0] = {true, f, Operator::NotEqual, foreign, {}};
            try {
                EXPECT_GT(run(c).rowCount(), 0) << f.name.toStdString();
                EXPECT_FALSE(report.refusal(c)) << f.name.toStdString();
            } catch (const db::Error& e) {
                ADD_FAILURE() << f.field.toStdString() << ": " << e.message().toStdString();
            } catch (const core::Error& e) {
                EXPECT_EQ(std::optional<QString>(e.message()), report.refusal(c));
                EXPECT_TRUE(e.message().contains(f.name) && e.message().contains(foreign)) << e.message().toStdString();
                refused.append(f.name);
            }
        } catch (const db::Error& e) {
            ADD_FAILURE() << f.field.toStdString() << ": " << e.message().toStdString();
        }
    }
    EXPECT_TRUE(refused.contains(kUslOk.name)) << refused.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(refused.contains(kDs.name));
}
