#include "ReturnData.h"
#include "core/Error.h"
#include "db/Connection.h"
#include "monitoring/Form8859.h"
#include "monitoring/ReturnJournal.h"
#include "monitoring/ReturnXml.h"

#include <QRegularExpression>

namespace {

using namespace monitoring;
using testing_support::ReturnData;

class Form8859Test : public ::testing::TestWithParam<QString> {
protected:
    ReturnData data{GetParam()};
    core::NoProgress progress;
    qint64 file = data.file(QStringLiteral("HM790001S79001_18031.xml"), 2018, 3);
    qint64 zglv = 0;
    int names = 0;

    void SetUp() override
    {
        data.base().attachSrz3();
        zglv = data.base().insert(QStringLiteral("INSERT INTO ZGLV_PERS (FILENAME) VALUES ('L')"));
    }
    // A person of the population register attached to a doctor, with one policy; and the same
    // person in the registers. Returns the PERS id.
    qint64 person(int w, QDate dr, const QString& doctor = QStringLiteral("111-111-111 11"),
                  std::optional<QDate> death = std::nullopt, QDate dbeg = QDate(2010, 1, 1),
                  std::optional<QDate> dstop = std::nullopt)
    {
        const QString fam = QStringLiteral("Фамилия%1").arg(++names);
        const qint64 id = data.base().insert(
            QStringLiteral("INSERT INTO %1 (fam, im, ot, dr, w, ds, lpu, ss_doctor, enp) "
                           "VALUES (:F, 'Имя', 'Отчество', :D, :W, :DS, '790001', :S, :E)")
                .arg(data.base().srz3Table(QStringLiteral("people"))),
            {{QStringLiteral("F"), fam},
             {QStringLiteral("D"), dr},
             {QStringLiteral("W"), w},
             {QStringLiteral("DS"), death ? core::Value(*death) : core::Value()},
             {QStringLiteral("S"), doctor.isEmpty() ? core::Value() : core::Value(doctor)},
             {QStringLiteral("E"), QStringLiteral("79000000000%1").arg(names, 5, 10, QLatin1Char('0'))}});
        data.base().insert(QStringLiteral("INSERT INTO %1 (pid, dbeg, dstop) VALUES (:P, :B, :E)")
                               .arg(data.base().srz3Table(QStringLiteral("polis"))),
                           {{QStringLiteral("P"), id},
                            {QStringLiteral("B"), dbeg},
                            {QStringLiteral("E"), dstop ? core::Value(*dstop) : core::Value()}});
        return data.base().insert(QStringLiteral("INSERT INTO PERS (ID_ZGLV_PERS, FAM, IM, OT, DR, W, VPOLIS, NPOLIS) "
                                                 "VALUES (:Z, :F, 'Имя', 'Отчество', :D, :W, 1, '1')"),
                                  {{QStringLiteral("Z"), zglv},
                                   {QStringLiteral("F"), fam},
                                   {QStringLiteral("D"), dr},
                                   {QStringLiteral("W"), w}});
    }
    qint64 addCase(qint64 pers, int uslOk, const QString& ds1, const QString& code, int rslt, int vidpom = 31)
    {
        const qint64 pacient = data.base().insert(
            QStringLiteral("INSERT INTO PACIENT (ID_FILES, ID_PERS) VALUES (:F, :P)"),
            {{QStringLiteral("F"), file}, {QStringLiteral("P"), pers}});
        const qint64 zsl = data.base().insert(
            QStringLiteral("INSERT INTO Z_SL (ID_PACIENT, USL_OK, VIDPOM, RSLT, OPLATA) VALUES (:P, :U, :V, :R, 1)"),
            {{QStringLiteral("P"), pacient},
             {QStringLiteral("U"), uslOk},
             {QStringLiteral("V"), vidpom},
             {QStringLiteral("R"), rslt}});
        const qint64 sl = data.base().insert(
            QStringLiteral("INSERT INTO SLUCH (ID_Z_SL, ID_PACIENT, DATE_1, DATE_2, DS1, eperiod) "
                           "VALUES (:Z, :P, :D1, :D2, :DS, '2018 03')"),
            {{QStringLiteral("Z"), zsl},
             {QStringLiteral("P"), pacient},
             {QStringLiteral("D1"), QDate(2018, 3, 5)},
             {QStringLiteral("D2"), QDate(2018, 3, 9)},
             {QStringLiteral("DS"), ds1}});
        if (!code.isEmpty())
            data.base().insert(QStringLiteral("INSERT INTO USL (ID_SLUCH, CODE_USL) VALUES (:S, :C)"),
                               {{QStringLiteral("S"), sl}, {QStringLiteral("C"), code}});
        return sl;
    }
    QStringList exportSection(Section8859 section)
    {
        const Form8859Return kind(section);
        ReturnJournal journal(data.connection(), kind);
        journal.setToday([] { return QDate(2018, 4, 12); });
        const JournalRow row = journal.form(QStringLiteral("2018 03"));
        const QString path = journal.exportTo(row.id, data.folder(QStringLiteral("out")), progress);
        testing_support::expectReturnFileShape(path);
        testing_support::expectSameAsSample(path, row.fileName + QStringLiteral(".xml"));
        return testing_support::returnLines(path);
    }
};

TEST_P(Form8859Test, AttachedAdultsByBandDeathsOfTheMonthAndLapsedPoliciesLeftOut)
{
    person(2, QDate(1990, 3, 31));                                                      // 28 on 31.03.2018: band 28
    person(2, QDate(1990, 4, 1));                                                       // 27: band 23
    person(1, QDate(1920, 1, 1));                                                       // 98: band 93
    person(1, QDate(2001, 1, 1));                                                       // 17: not counted
    person(1, QDate(1950, 1, 1), QStringLiteral("111-111-111 11"), QDate(2018, 3, 15)); // died at 68
    person(2, QDate(1970, 1, 1), QStringLiteral("111-111-111 11"), QDate(2018, 2, 15)); // died before the month
    person(2, QDate(1970, 1, 1), QStringLiteral("111-111-111 11"), std::nullopt, QDate(2010, 1, 1),
           QDate(2018, 2, 28));                                                                      // lapsed
    person(2, QDate(1970, 1, 1), QStringLiteral("111-111-111 11"), std::nullopt, QDate(2018, 4, 1)); // not yet
    person(1, QDate(1980, 1, 1), QStringLiteral("222-222-222 22"));
    person(1, QDate(1980, 1, 1), QString()); // attached to no doctor
    const auto doctors = Form8859Return::attached(data.connection(), *Period::parse(QStringLiteral("2018 03")));
    ASSERT_EQ(doctors.size(), 2);
    const Form8859Return::Attached& a = doctors[0];
    EXPECT_EQ(a.snils, QStringLiteral("111-111-111 11"));
    EXPECT_EQ(a.living(), 3);
    EXPECT_EQ(a.women[2], 1);
    EXPECT_EQ(a.women[1], 1);
    EXPECT_EQ(a.men[15], 1);
    EXPECT_EQ(a.smrM2, 1);
    EXPECT_EQ(a.deaths(), 1);
    // Against the population register counted by plain SQL.
    EXPECT_EQ(
        a.persons,
        data.count(
            QStringLiteral("SELECT COUNT(*) FROM %1 pp WHERE pp.ss_doctor = '111-111-111 11' AND pp.dr <= "
                           "'2000-03-31' AND (pp.ds IS NULL OR pp.ds >= '2018-03-01') AND EXISTS (SELECT 1 "
                           "FROM %2 po WHERE po.pid = pp.id AND po.dbeg < '2018-03-31' AND (po.dstop IS NULL "
                           "OR po.dstop > '2018-03-31'))")
                .arg(data.base().srz3Table(QStringLiteral("people")), data.base().srz3Table(QStringLiteral("polis")))));
    const QStringList lines = exportSection(Section8859::FA);
    EXPECT_EQ(lines.filter(QStringLiteral("<SMR>")).size(), 1); // the second doctor has no deaths
    EXPECT_TRUE(lines.contains(QStringLiteral("         <VZST>68</VZST>")));
    EXPECT_TRUE(lines.contains(QStringLiteral("         <D_DATE>2018-03-15</D_DATE>")));
    EXPECT_TRUE(lines.contains(QStringLiteral("         <PRIT_VSI>3</PRIT_VSI>")));
}

TEST_P(Form8859Test, CallsAndCardiovascularStaysPerDoctorAndGroup)
{
    const qint64 man = person(1, QDate(1950, 1, 1)), woman = person(2, QDate(1980, 1, 1));
    const qint64 other = person(1, QDate(1980, 1, 1), QStringLiteral("222-222-222 22"));
    addCase(man, 4, QStringLiteral("I10"), QStringLiteral("98.02"), 403, 21);
    addCase(man, 4, QStringLiteral("I10"), QStringLiteral("98.02"), 407); // result 407: not counted
    addCase(man, 4, QStringLiteral("I10"), QStringLiteral("98.03"), 403); // not an emergency code
    addCase(woman, 1, QStringLiteral("I10"), QString(), 101, 2);
    addCase(woman, 1, QStringLiteral("I21.3"), QString(), 101);
    addCase(other, 1, QStringLiteral("I20.1"), QString(), 101); // not a group
    const QStringList lines = exportSection(Section8859::FC);
    EXPECT_EQ(lines.filter(QStringLiteral("<SV_PR_GS>")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("<SVEL_PO_P>")).size(), 3);
    EXPECT_EQ(lines.filter(QStringLiteral("<C_POKL>")),
              (QStringList{QStringLiteral("         <C_POKL>2</C_POKL>"), QStringLiteral("         <C_POKL>6</C_POKL>"),
                           QStringLiteral("         <C_POKL>9</C_POKL>")}));
    EXPECT_EQ(lines.filter(QStringLiteral("<VIDPOM>")), (QStringList{QStringLiteral("         <VIDPOM>21</VIDPOM>"),
                                                                     QStringLiteral("         <VIDPOM>3</VIDPOM>"),
                                                                     QStringLiteral("         <VIDPOM>31</VIDPOM>")}));
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^<N_ZAP>"))).size(), 3);
}

TEST_P(Form8859Test, DispensarisationPerDoctorLeavesOutPersonsWithoutADoctor)
{
    const qint64 a = person(1, QDate(1950, 1, 1)), b = person(2, QDate(1980, 1, 1), QString());
    addCase(a, 3, QStringLiteral("Z00.0"), QStringLiteral("36.21"), 301);
    addCase(a, 3, QStringLiteral("Z00.0"), QStringLiteral("60.01"), 301);
    addCase(b, 3, QStringLiteral("Z00.0"), QStringLiteral("36.21"), 301);
    const QStringList lines = exportSection(Section8859::FE);
    EXPECT_EQ(lines.filter(QStringLiteral("<ZAP>")).size(), 2);
    EXPECT_EQ(lines.filter(QStringLiteral("<DISP>")),
              (QStringList{QStringLiteral("         <DISP>ДВ1</DISP>"), QStringLiteral("         <DISP>ОПВ</DISP>")}));
    // The numbering of the sections is their own; each tab lists only its files.
    const Form8859Return faKind(Section8859::FA), feKind(Section8859::FE);
    ReturnJournal fa(data.connection(), faKind), fe(data.connection(), feKind);
    const JournalRow faRow = fa.form(QStringLiteral("2018 03"));
    EXPECT_EQ(faRow.fileName, QStringLiteral("FA79180001"));
    EXPECT_EQ(fa.journal().size(), 1);
    EXPECT_EQ(fe.journal().size(), 1);
    // Another section's row by its number: neither written with this section's content nor deleted.
    EXPECT_FALSE(fe.row(faRow.id));
    const QString out = data.folder(QStringLiteral("other"));
    EXPECT_THROW(fe.exportTo(faRow.id, out, progress), core::Error);
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(fe.remove(faRow.id));
    EXPECT_TRUE(fa.row(faRow.id));
}

INSTANTIATE_TEST_SUITE_P(Engines, Form8859Test, ::testing::ValuesIn(testing_support::testEngines()),
                         [](const auto& param_info) { return param_info.param.toStdString(); });

} // namespace
