#include "ReturnData.h"
#include "core/Error.h"
#include "db/Connection.h"
#include "monitoring/PopulationReturns.h"
#include "monitoring/ReturnJournal.h"
#include "monitoring/ReturnXml.h"

#include <QRegularExpression>

namespace {

using namespace monitoring;
using testing_support::ReturnData;

// A person of the register and, where `enp` is given, the same person in the population register.
struct Person {
    QString fam = QStringLiteral("Иванов");
    QString im = QStringLiteral("Иван");
    QString ot = QStringLiteral("Иванович");
    QDate dr = QDate(1960, 5, 5);
    int w = 1;
    int vpolis = 3;
    QString npolis = QStringLiteral("7900000000000001");
    QString enp; // in srz3
};

class PopulationReturnsTest : public ::testing::TestWithParam<QString> {
protected:
    ReturnData data{GetParam()};
    core::NoProgress progress;
    qint64 file = data.file(QStringLiteral("DPM790001S79001_18031.xml"), 2018, 3);
    qint64 zglv = 0;

    void SetUp() override
    {
        data.base().attachSrz3();
        zglv = data.base().insert(QStringLiteral("INSERT INTO ZGLV_PERS (FILENAME) VALUES ('LPM')"));
    }
    qint64 person(const Person& p)
    {
        if (!p.enp.isEmpty())
            data.base().insert(
                QStringLiteral("INSERT INTO %1 (fam, im, ot, dr, w, enp) VALUES (:F, :I, :O, :D, :W, :E)")
                    .arg(data.base().srz3Table(QStringLiteral("people"))),
                {{QStringLiteral("F"), p.fam},
                 {QStringLiteral("I"), p.im},
                 {QStringLiteral("O"), p.ot},
                 {QStringLiteral("D"), p.dr},
                 {QStringLiteral("W"), p.w},
                 {QStringLiteral("E"), p.enp}});
        return data.base().insert(QStringLiteral("INSERT INTO PERS (ID_ZGLV_PERS, FAM, IM, OT, DR, W, VPOLIS, NPOLIS) "
                                                 "VALUES (:Z, :F, :I, :O, :D, :W, :V, :N)"),
                                  {{QStringLiteral("Z"), zglv},
                                   {QStringLiteral("F"), p.fam},
                                   {QStringLiteral("I"), p.im},
                                   {QStringLiteral("O"), p.ot},
                                   {QStringLiteral("D"), p.dr},
                                   {QStringLiteral("W"), p.w},
                                   {QStringLiteral("V"), p.vpolis},
                                   {QStringLiteral("N"), p.npolis}});
    }
    // A case with its services; the payment lives on the completed case, as newer registers have it.
    qint64 addCase(qint64 pers, const QStringList& codes, std::optional<int> oplata = 1, int uslOk = 3,
                   const QString& ds1 = QStringLiteral("Z00.0"), int vidpom = 13, QDate d1 = QDate(2018, 3, 5),
                   const QString& period = QStringLiteral("2018 03"))
    {
        const qint64 pacient = data.base().insert(
            QStringLiteral("INSERT INTO PACIENT (ID_FILES, ID_PERS, N_ZAP) VALUES (:F, :P, 1)"),
            {{QStringLiteral("F"), file}, {QStringLiteral("P"), pers}});
        const qint64 zsl = data.base().insert(QStringLiteral("INSERT INTO Z_SL (ID_PACIENT, IDCASE, USL_OK, VIDPOM, "
                                                             "LPU, OPLATA) VALUES (:P, 1, :U, :V, '790001', :O)"),
                                              {{QStringLiteral("P"), pacient},
                                               {QStringLiteral("U"), uslOk},
                                               {QStringLiteral("V"), vidpom},
                                               {QStringLiteral("O"), oplata ? core::Value(*oplata) : core::Value()}});
        const qint64 sl = data.base().insert(QStringLiteral("INSERT INTO SLUCH (ID_Z_SL, ID_PACIENT, DATE_1, DATE_2, "
                                                            "DS1, eperiod) VALUES (:Z, :P, :D1, :D2, :DS, :PER)"),
                                             {{QStringLiteral("Z"), zsl},
                                              {QStringLiteral("P"), pacient},
                                              {QStringLiteral("D1"), d1},
                                              {QStringLiteral("D2"), d1.addDays(4)},
                                              {QStringLiteral("DS"), ds1},
                                              {QStringLiteral("PER"), period}});
        for (const QString& code : codes)
            data.base().insert(
                QStringLiteral("INSERT INTO USL (ID_SLUCH, IDSERV, CODE_USL, KOL_USL) VALUES (:S, 1, :C, 1)"),
                {{QStringLiteral("S"), sl}, {QStringLiteral("C"), code}});
        return sl;
    }
    static QString countsText(const QList<GroupCounts>& counts)
    {
        QStringList out;
        for (const GroupCounts& c : counts)
            out.append(QStringLiteral("%1:%2/%3/%4/%5/%6")
                           .arg(c.group)
                           .arg(c.total())
                           .arg(c.z1)
                           .arg(c.z2)
                           .arg(c.m1)
                           .arg(c.m2));
        return out.join(u' ');
    }
    QString exportFile(const ReturnKind& kind)
    {
        ReturnJournal journal(data.connection(), kind);
        journal.setToday([] { return QDate(2018, 4, 12); });
        const JournalRow row = journal.form(QStringLiteral("2018 03"));
        return journal.exportTo(row.id, data.folder(QStringLiteral("out")), progress);
    }
};

TEST_P(PopulationReturnsTest, DispensarisationCountsBothKindsAndListsACaseOncePerKind)
{
    Person man;
    const qint64 a = person(man);
    Person woman;
    woman.fam = QStringLiteral("Петрова");
    woman.w = 2;
    woman.dr = QDate(1960, 3, 6); // 57 on the first day
    woman.vpolis = 1;             // an old policy: the number from the population register
    woman.npolis = QStringLiteral("123456");
    woman.enp = QStringLiteral("7900000000000002");
    const qint64 b = person(woman);
    Person unknown = woman;
    unknown.fam = QStringLiteral("Сидорова"); // no people row: no number, not reported
    unknown.enp.clear();
    const qint64 c = person(unknown);
    Person young = man;
    young.fam = QStringLiteral("Юный");
    young.dr = QDate(2000, 3, 6); // 17 on the first day
    const qint64 d = person(young);

    const qint64 both = addCase(a, {QStringLiteral("36.21"), QStringLiteral("60.01")});
    addCase(b, {QStringLiteral("37.99")});
    addCase(b, {QStringLiteral("36.21")}, std::nullopt); // payment undecided
    addCase(b, {QStringLiteral("36.21")}, 2);
    addCase(c, {QStringLiteral("36.21")});
    addCase(d, {QStringLiteral("36.21")});
    addCase(a, {QStringLiteral("36.22")}); // not a dispensarisation code
    addCase(a, {QStringLiteral("36.21")}, 1, 3, QStringLiteral("Z00.0"), 13, QDate(2018, 4, 2),
            QStringLiteral("2018 04"));

    const db::ResultSet cases = DispReturn::cases(data.connection(), *Period::parse(QStringLiteral("2018 03")));
    EXPECT_EQ(countsText(DispReturn::counts(cases)), QStringLiteral("4:2/0/1/1/0 5:1/0/0/1/0"));
    const QString path = exportFile(DispReturn());
    testing_support::expectReturnFileShape(path);
    const QStringList lines = testing_support::returnLines(path);
    EXPECT_EQ(lines.filter(QStringLiteral("<IDCASE>%1</IDCASE>").arg(both)).size(), 2);
    EXPECT_TRUE(lines.contains(QStringLiteral("         <ENP>7900000000000002</ENP>")));
    EXPECT_EQ(lines.filter(QStringLiteral("<P_OTK>0</P_OTK>")).size(), 3);
    // The list against the month's paid adult cases with a code of the list, counted over the base tables.
    EXPECT_EQ(
        lines.filter(QStringLiteral("<ZAP>")).size(),
        data.count(
            QStringLiteral(
                "SELECT COUNT(*) FROM (SELECT DISTINCT s.ID_SLUCH, CASE WHEN u.CODE_USL LIKE '6%' THEN 1 ELSE 0 END "
                "FROM SLUCH s JOIN Z_SL z ON z.ID_Z_SL = s.ID_Z_SL JOIN USL u ON u.ID_SLUCH = s.ID_SLUCH "
                "JOIN PACIENT pa ON pa.ID_PACIENT = s.ID_PACIENT JOIN PERS p ON p.ID_PERS = pa.ID_PERS "
                "WHERE s.eperiod = '2018 03' AND z.OPLATA = 1 AND (u.CODE_USL LIKE '36.%' OR u.CODE_USL LIKE '37.%' "
                "OR u.CODE_USL LIKE '60.%') AND u.CODE_USL <> '36.22' AND p.DR < '2000-03-05' "
                "AND (p.VPOLIS = 3 OR EXISTS (SELECT 1 FROM %1 pp WHERE pp.fam = p.FAM))) AS x")
                .arg(data.base().srz3Table(QStringLiteral("people")))));
    testing_support::expectSameAsSample(path, QStringLiteral("GT79180001.xml"));
}

TEST_P(PopulationReturnsTest, HospitalisationTakesTheThreeCardiovascularGroupsOfAdultHospitalCases)
{
    Person man;
    const qint64 a = person(man);
    Person woman;
    woman.fam = QStringLiteral("Кузнецова");
    woman.w = 2;
    woman.dr = QDate(1970, 1, 1);
    const qint64 b = person(woman);
    const std::pair<const char*, int> diagnoses[] = {{"I10", 31},   {"I15.9", 2},  {"I60.0", 32}, {"I20.0", 3},
                                                     {"I21.9", 31}, {"I22.1", 31}, {"I20.1", 31}, {"I16", 31}};
    for (const auto& [ds, vidpom] : diagnoses)
        addCase(a, {}, 1, 1, QLatin1String(ds), vidpom);
    addCase(b, {}, 1, 1, QStringLiteral("I64.9"), 31);
    addCase(b, {}, 1, 2, QStringLiteral("I10"), 31); // a day hospital
    addCase(b, {}, 0, 1, QStringLiteral("I10"), 31); // not paid
    const db::ResultSet cases = GospReturn::cases(data.connection(), *Period::parse(QStringLiteral("2018 03")));
    EXPECT_EQ(countsText(GospReturn::counts(cases)),
              QStringLiteral("6:2/0/0/2/0 7:2/1/0/1/0 8:1/0/0/1/0 9:1/0/0/1/0 10:1/0/0/1/0"));
    const QString path = exportFile(GospReturn());
    testing_support::expectReturnFileShape(path);
    const QStringList lines = testing_support::returnLines(path);
    EXPECT_EQ(
        lines.filter(QStringLiteral("<VIDPOM>")),
        (QStringList{QStringLiteral("         <VIDPOM>31</VIDPOM>"), QStringLiteral("         <VIDPOM>3</VIDPOM>"),
                     QStringLiteral("         <VIDPOM>32</VIDPOM>"), QStringLiteral("         <VIDPOM>3</VIDPOM>"),
                     QStringLiteral("         <VIDPOM>31</VIDPOM>"), QStringLiteral("         <VIDPOM>31</VIDPOM>"),
                     QStringLiteral("         <VIDPOM>31</VIDPOM>")}));
    EXPECT_TRUE(lines.filter(QStringLiteral("I20.1")).isEmpty());
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^     <GV_POKL>$"))).size(), 5);
    testing_support::expectSameAsSample(path, QStringLiteral("GV79180001.xml"));
}

TEST_P(PopulationReturnsTest, WithoutThePopulationRegisterTheExportFailsWithNoFileAndNoStamp)
{
    person(Person());
    data.base().removeSrz3();
    for (const ReturnKind* kind : std::initializer_list<const ReturnKind*>{new DispReturn, new GospReturn}) {
        const std::unique_ptr<const ReturnKind> owned(kind);
        ReturnJournal journal(data.connection(), *kind);
        const JournalRow row = journal.form(QStringLiteral("2018 03"));
        try {
            journal.exportTo(row.id, data.folder(QStringLiteral("out")), progress);
            ADD_FAILURE() << "exported";
        } catch (const core::Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("srz3"))) << e.message().toStdString();
        }
        EXPECT_FALSE(journal.row(row.id)->exported());
    }
    EXPECT_TRUE(QDir(data.folder(QStringLiteral("out"))).entryList(QDir::Files).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, PopulationReturnsTest, ::testing::ValuesIn(testing_support::testEngines()),
                         [](const auto& param_info) { return param_info.param.toStdString(); });

} // namespace
