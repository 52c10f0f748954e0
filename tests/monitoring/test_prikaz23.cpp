#include "ReturnData.h"
#include "core/Error.h"
#include "db/Connection.h"
#include "monitoring/Prikaz23Return.h"
#include "monitoring/ReturnJournal.h"
#include "monitoring/ReturnXml.h"

#include <QRegularExpression>

namespace {

using namespace monitoring;
using testing_support::ReturnData;

// A hospital or day-hospital case billed under a group, with the columns the return reads.
struct KsgCase {
    qint64 person = 0;
    int uslOk = 1;
    QString lpu = QStringLiteral("790001");
    QDate date1 = QDate(2018, 3, 1);
    QDate date2 = QDate(2018, 3, 10);
    QString ds1 = QStringLiteral("I21.0");
    QString ds2;
    int rslt = 101;
    std::optional<int> oplata = 1;
    QString code = QStringLiteral("83.18012");
    QString vidVme = QStringLiteral("A16.12.004");
    QString spolis;
    QString npolis = QStringLiteral("7900000000000001");
    core::Decimal sumv = core::Decimal(2500000, 2);
    std::optional<core::Decimal> mek;
    core::Decimal sumvUsl = core::Decimal(2500000, 2);
    int kolUsl = 1;
};

class Prikaz23Test : public ::testing::TestWithParam<QString> {
protected:
    ReturnData data{GetParam()};
    Prikaz23Return kind;
    ReturnJournal journal{data.connection(), kind};
    core::NoProgress progress;
    qint64 file = data.file(QStringLiteral("HM790001S79001_18031.xml"), 2018, 3);

    void SetUp() override
    {
        const auto komo = [&](const char* idotd, int idump, QDate begin, std::optional<QDate> end = std::nullopt) {
            data.base().insert(QStringLiteral("INSERT INTO TKOMO_2 (IDUMP, IDOTD, LPU, PROF, KOEF_D, DATEBEG, DATEEND) "
                                              "VALUES (:U, :O, '790001', 97, 1, :B, :E)"),
                               {{QStringLiteral("U"), idump},
                                {QStringLiteral("O"), QString::fromLatin1(idotd)},
                                {QStringLiteral("B"), begin},
                                {QStringLiteral("E"), end ? core::Value(*end) : core::Value()}});
        };
        komo("83.18_790001", 1, QDate(2017, 1, 1));
        komo("93.02_790001", 2, QDate(2017, 1, 1), QDate(2017, 12, 31));
        komo("93.05_790001", 2, QDate(2018, 1, 1));
        komo("80.01_790001", 1, QDate(2017, 1, 1), QDate(2018, 2, 28)); // ended before March 2018
        komo("83.18_790010", 1, QDate(2018, 1, 1));
        data.base().insert(QStringLiteral("INSERT INTO TSLKOEF (IDSL, NPR, ZKOEF, USLKOEF, DATEBEG, DATEEND, ksg) "
                                          "VALUES ('7', 1, 1.1, 'старше 75', :B, NULL, '012')"),
                           {{QStringLiteral("B"), QDate(2018, 1, 1)}});
    }

    qint64 person(int w, QDate dr, int identify) { return data.person(w, dr, identify); }
    qint64 add(const KsgCase& c)
    {
        const auto opt = [](const auto& v) { return v ? core::Value(*v) : core::Value(); };
        const auto text = [](const QString& s) { return s.isEmpty() ? core::Value() : core::Value(s); };
        const qint64 pacient = data.base().insert(
            QStringLiteral(
                "INSERT INTO PACIENT (ID_FILES, ID_PERS, N_ZAP, VPOLIS, SPOLIS, NPOLIS) VALUES (:F, :P, 1, 3, :S, :N)"),
            {{QStringLiteral("F"), file},
             {QStringLiteral("P"), c.person},
             {QStringLiteral("S"), text(c.spolis)},
             {QStringLiteral("N"), text(c.npolis)}});
        const qint64 zsl = data.base().insert(
            QStringLiteral("INSERT INTO Z_SL (ID_PACIENT, IDCASE, USL_OK, VIDPOM, FOR_POM, LPU, RSLT, OPLATA, SUMV) "
                           "VALUES (:P, 1, :U, 31, 3, :L, :R, :O, :S)"),
            {{QStringLiteral("P"), pacient},
             {QStringLiteral("U"), c.uslOk},
             {QStringLiteral("L"), c.lpu},
             {QStringLiteral("R"), c.rslt},
             {QStringLiteral("O"), opt(c.oplata)},
             {QStringLiteral("S"), c.sumv}});
        const qint64 sl = data.base().insert(
            QStringLiteral("INSERT INTO SLUCH (ID_Z_SL, ID_PACIENT, PROFIL, DATE_1, DATE_2, DS1, DS2, eperiod) "
                           "VALUES (:Z, :P, 97, :D1, :D2, :DS, :DS2, :PER)"),
            {{QStringLiteral("Z"), zsl},
             {QStringLiteral("P"), pacient},
             {QStringLiteral("D1"), c.date1},
             {QStringLiteral("D2"), c.date2},
             {QStringLiteral("DS"), c.ds1},
             {QStringLiteral("DS2"), text(c.ds2)},
             {QStringLiteral("PER"), c.date2.toString(QStringLiteral("yyyy MM"))}});
        data.base().insert(QStringLiteral("INSERT INTO USL (ID_SLUCH, IDSERV, CODE_USL, KOL_USL, SUMV_USL, VID_VME) "
                                          "VALUES (:S, 1, :C, :K, :SU, :V)"),
                           {{QStringLiteral("S"), sl},
                            {QStringLiteral("C"), c.code},
                            {QStringLiteral("K"), c.kolUsl},
                            {QStringLiteral("SU"), c.sumvUsl},
                            {QStringLiteral("V"), text(c.vidVme)}});
        if (c.mek)
            data.base().insert(
                QStringLiteral("INSERT INTO SANK (sluch_id, ID_Z_SL, S_SUM, S_TIP) VALUES (:S, :Z, :M, 1)"),
                {{QStringLiteral("S"), sl}, {QStringLiteral("Z"), zsl}, {QStringLiteral("M"), *c.mek}});
        return sl;
    }
    QList<Prikaz23Return::Row> rows(const char* period)
    {
        return Prikaz23Return::rows(data.connection(), *Period::parse(QLatin1String(period)), progress);
    }
    static const Prikaz23Return::Row* find(const QList<Prikaz23Return::Row>& rs, qint64 id)
    {
        for (const auto& r : rs) {
            if (r[Prikaz23Return::IDCASE].toInteger() == id)
                return &r;
        }
        return nullptr;
    }
    static QString text(const Prikaz23Return::Row* r, Prikaz23Return::Column c)
    {
        return r ? returnText((*r)[c]) : QStringLiteral("<none>");
    }
};

TEST_P(Prikaz23Test, RepeatedWithinThirtyDaysOfAnEarlierDischargeOfTheSamePersonDiagnosisAndCondition)
{
    const qint64 p = person(1, QDate(1950, 1, 1), 1), q = person(2, QDate(1960, 1, 1), 2),
                 r = person(1, QDate(1970, 1, 1), 3);
    KsgCase c;
    c.person = p;
    c.date1 = QDate(2018, 2, 20);
    c.date2 = QDate(2018, 3, 1);
    const qint64 first = add(c);
    c.date1 = QDate(2018, 3, 5);
    c.date2 = QDate(2018, 3, 10);
    const qint64 second = add(c);
    c.ds1 = QStringLiteral("I21.1"); // another diagnosis: not a repeat
    const qint64 otherDiagnosis = add(c);
    c.ds1 = QStringLiteral("I21.0");
    c.uslOk = 2; // another condition
    c.code = QStringLiteral("93.05012");
    const qint64 otherCondition = add(c);
    c.uslOk = 1;
    c.code = QStringLiteral("83.18012");
    c.person = q;
    c.date2 = QDate(2018, 2, 7);
    add(c);
    c.date2 = QDate(2018, 3, 9); // 30 days later
    const qint64 thirty = add(c);
    c.person = r;
    c.date2 = QDate(2018, 2, 6);
    add(c);
    c.date2 = QDate(2018, 3, 9); // 31 days later
    const qint64 thirtyOne = add(c);
    const auto rs = rows("2018 03");
    const std::pair<qint64, const char*> expected[] = {{first, "0"},          {second, "1"}, {otherDiagnosis, "0"},
                                                       {otherCondition, "0"}, {thirty, "1"}, {thirtyOne, "0"}};
    for (const auto& [id, pvt] : expected)
        EXPECT_EQ(text(find(rs, id), Prikaz23Return::PVT), QLatin1String(pvt)) << id;
}

TEST_P(Prikaz23Test, OrganisationResultGroupDepartmentAndCoefficientAreRecodedByTheRules)
{
    const qint64 p = person(1, QDate(1950, 6, 1), 1);
    KsgCase c;
    c.person = p;
    c.lpu = QStringLiteral("792001");
    c.rslt = 201;
    c.mek = core::Decimal(50000, 2);
    const qint64 recoded = add(c);
    c.lpu = QStringLiteral("790001");
    c.code = QStringLiteral("80.01045"); // its department ended in February
    const qint64 ended = add(c);
    c.code = QStringLiteral("83.18022"); // group 022 is not taken in hospitals
    const qint64 excluded = add(c);
    c.code = QStringLiteral("83.18030"); // no complexity coefficient
    const qint64 plain = add(c);
    c.oplata = 2;
    const qint64 refused = add(c);
    const auto rs = rows("2018 03");
    const auto* r = find(rs, recoded);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(text(r, Prikaz23Return::LPU), QStringLiteral("790001"));
    EXPECT_EQ(text(r, Prikaz23Return::PODR), QStringLiteral("83.18_790001"));
    EXPECT_EQ(text(r, Prikaz23Return::RSLT), QStringLiteral("101"));
    EXPECT_EQ(text(r, Prikaz23Return::K_KSG), QStringLiteral("12"));
    EXPECT_EQ(text(r, Prikaz23Return::SL_K), QStringLiteral("1"));
    EXPECT_EQ(returnText((*r)[Prikaz23Return::IT_SL], ValueKind::Decimal), QStringLiteral("1.10"));
    EXPECT_EQ(returnText((*r)[Prikaz23Return::SUM_IT], ValueKind::Decimal), QStringLiteral("24500"));
    EXPECT_EQ(text(r, Prikaz23Return::VZST), QStringLiteral("7"));
    EXPECT_EQ(text(r, Prikaz23Return::CODE_USL), QStringLiteral("A16.12.004"));
    EXPECT_EQ(find(rs, ended), nullptr);
    EXPECT_EQ(find(rs, excluded), nullptr);
    EXPECT_EQ(find(rs, refused), nullptr);
    ASSERT_NE(find(rs, plain), nullptr);
    EXPECT_EQ(text(find(rs, plain), Prikaz23Return::SL_K), QStringLiteral("0"));
    EXPECT_TRUE(find(rs, plain)->values[Prikaz23Return::IT_SL].isNull());
}

TEST_P(Prikaz23Test, DayHospitalDepartmentsOf2017TakeTheSuffixOfTheirGroup)
{
    const qint64 p = person(2, QDate(2017, 1, 15), 1);
    KsgCase c;
    c.person = p;
    c.uslOk = 2;
    c.code = QStringLiteral("93.05012");
    c.date1 = QDate(2017, 3, 1);
    c.date2 = QDate(2017, 3, 10);
    const qint64 in2017 = add(c);
    c.date1 = QDate(2018, 3, 1);
    c.date2 = QDate(2018, 3, 10);
    const qint64 in2018 = add(c);
    EXPECT_EQ(text(find(rows("2017 03"), in2017), Prikaz23Return::PODR), QStringLiteral("93.02_790001"));
    EXPECT_EQ(text(find(rows("2017 03"), in2017), Prikaz23Return::VZST), QStringLiteral("2"));
    EXPECT_EQ(text(find(rows("2018 03"), in2018), Prikaz23Return::PODR), QStringLiteral("93.05_790001"));
    const std::pair<int, const char*> suffixes[] = {{1, ".27"},  {7, ".27"},  {12, ".02"},  {44, ".23"}, {54, ".23"},
                                                    {87, ".13"}, {99, ".13"}, {120, ".13"}, {121, ""},   {0, ""}};
    for (const auto& [group, suffix] : suffixes)
        EXPECT_EQ(Prikaz23Return::daySuffix2017(group), QLatin1String(suffix)) << group;
    const std::pair<const char*, const char*> codes[] = {{"A1805002", "A18.05.002"},
                                                         {"A1623034014", "A16.23.034.014"},
                                                         {"B01001009", "B01.001.009"},
                                                         {"83.18012", "83.18012"}};
    for (const auto& [code, pointed] : codes)
        EXPECT_EQ(Prikaz23Return::withPoints(QLatin1String(code)), QLatin1String(pointed));
}

TEST_P(Prikaz23Test, TheFileCarriesEveryCaseOfTheMonthWithItsElements)
{
    const qint64 a = person(1, QDate(1950, 1, 1), 1), b = person(2, QDate(1985, 7, 7), 2);
    KsgCase c;
    c.person = a;
    c.ds2 = QStringLiteral("I10");
    add(c);
    c.person = b;
    c.npolis.clear();
    c.spolis = QStringLiteral("AB&C");
    c.code = QStringLiteral("A1805002"); // dialysis
    c.vidVme.clear();
    c.kolUsl = 12;
    c.sumvUsl = core::Decimal(1234550, 2);
    c.sumv = core::Decimal(1234550, 2);
    add(c);
    c.date2 = QDate(2018, 4, 2); // next month
    add(c);
    const JournalRow row = journal.form(QStringLiteral("2018 03"));
    EXPECT_EQ(row.fileName, QStringLiteral("TKR79180001"));
    journal.setToday([] { return QDate(2018, 4, 10); });
    const QString path = journal.exportTo(row.id, data.folder(QStringLiteral("out")), progress);
    testing_support::expectReturnFileShape(path);
    const QStringList lines = testing_support::returnLines(path);
    // The cases against the month's cases counted over the base tables with a department of
    // their own (dialysis in the hospital's dialysis department).
    const bool sqlite = data.connection().dialect() == db::Dialect::Sqlite;
    const qint64 expected = data.count(
        QStringLiteral(
            "SELECT COUNT(*) FROM SLUCH s JOIN Z_SL z ON z.ID_Z_SL = s.ID_Z_SL JOIN USL u ON u.ID_SLUCH = s.ID_SLUCH "
            "WHERE s.eperiod = '2018 03' AND z.USL_OK IN (1, 2) AND COALESCE(z.OPLATA, 1) <> 2 AND EXISTS (SELECT 1 "
            "FROM TKOMO_2 k WHERE k.IDUMP = z.USL_OK AND k.IDOTD = CASE WHEN u.CODE_USL LIKE 'A%' THEN '83.18' "
            "ELSE SUBSTRING(u.CODE_USL, 1, 5) END %1 '_' %1 z.LPU)")
            .arg(sqlite ? QStringLiteral("||") : QStringLiteral("+")));
    EXPECT_EQ(expected, 2);
    EXPECT_EQ(lines.filter(QStringLiteral("<ZAP>")).size(), expected);
    EXPECT_TRUE(lines.contains(QStringLiteral("       <NPOLIS>0</NPOLIS>")));
    EXPECT_TRUE(lines.contains(QStringLiteral("         <SPOLIS>AB&amp;C</SPOLIS>")));
    EXPECT_TRUE(lines.contains(QStringLiteral("         <SUM_DIAL>12345.50</SUM_DIAL>")));
    EXPECT_TRUE(lines.contains(QStringLiteral("         <KOL_USL>12</KOL_USL>")));
    EXPECT_TRUE(lines.contains(QStringLiteral("         <CODE_USL>A18.05.002</CODE_USL>")));
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("<SPOLIS>"))).size(), 1);
    testing_support::expectSameAsSample(path, QStringLiteral("TKR79180001.xml"));
}

TEST_P(Prikaz23Test, AMonthWithoutCasesGivesAnEmptyPodrAndThePeriodsAreTheSixtyMonths)
{
    const QStringList periods = kind.periods(data.connection());
    ASSERT_EQ(periods.size(), 60);
    EXPECT_EQ(periods.first(), QStringLiteral("2015 01"));
    EXPECT_EQ(periods.last(), QStringLiteral("2019 12"));
    const JournalRow row = journal.form(QStringLiteral("2019 02"));
    const QStringList lines = testing_support::returnLines(
        journal.exportTo(row.id, data.folder(QStringLiteral("o")), progress));
    const qsizetype open = lines.indexOf(QStringLiteral("     <PODR>"));
    ASSERT_GT(open, 0);
    EXPECT_EQ(lines.value(open + 1), QStringLiteral("     </PODR>"));
    // Two exports on one connection: the work tables of the first are gone before the second.
    EXPECT_NO_THROW(journal.exportTo(row.id, data.folder(QStringLiteral("o")), progress));
}

TEST_P(Prikaz23Test, TheJournalListsCodeAndTheDaysOfTheRowsMonth)
{
    struct Case {
        const char* period;
        int days;
    };
    const Case cases[] = {{"2018 03", 31}, {"2018 04", 30}, {"2017 02", 28}, {"2016 02", 29}, {"2019 12", 31}};
    QHash<qint64, int> days;
    for (const Case& c : cases)
        days.insert(journal.form(QLatin1String(c.period)).id, c.days);
    const db::ResultSet r = journal.rows();
    QStringList names;
    for (const db::Column& col : r.columns())
        names.append(col.name);
    EXPECT_EQ(names, (QStringList{QStringLiteral("code"), QStringLiteral("filename"), QStringLiteral("year"),
                                  QStringLiteral("month"), QStringLiteral("data"), QStringLiteral("day")}));
    ASSERT_EQ(r.rowCount(), 5);
    for (int i = 0; i < r.rowCount(); ++i)
        EXPECT_EQ(r.value(i, u"day").toInteger(), days.value(r.value(i, u"code").toInteger())) << i;
    // The rows read back by their code: the delete rule and the stamp use it.
    const JournalRow first = ReturnJournal::rowOf(r, 0);
    EXPECT_TRUE(days.contains(first.id));
    EXPECT_TRUE(journal.remove(first.id));
    EXPECT_EQ(journal.rows().rowCount(), 4);
}

TEST_P(Prikaz23Test, NoDepartmentValidInTheMonthIsRefusedWithNoFileAndNoStamp)
{
    data.connection().exec(QStringLiteral("DELETE FROM TKOMO_2 WHERE DATEEND IS NULL"));
    KsgCase c;
    c.person = person(1, QDate(1950, 1, 1), 1);
    add(c);
    const JournalRow row = journal.form(QStringLiteral("2018 03"));
    const QString out = data.folder(QStringLiteral("out"));
    try {
        journal.exportTo(row.id, out, progress);
        ADD_FAILURE() << "exported";
    } catch (const core::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("TKOMO_2"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("2018 03")));
    }
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(journal.row(row.id)->exported());
}

INSTANTIATE_TEST_SUITE_P(Engines, Prikaz23Test, ::testing::ValuesIn(testing_support::testEngines()),
                         [](const auto& param_info) { return param_info.param.toStdString(); });

} // namespace
