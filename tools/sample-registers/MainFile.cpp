#include "MainFile.h"

#include "SampleData.h"
#include "XmlStream.h"

#include <QDate>

#include <array>

namespace samples {

namespace {

constexpr std::array<int, 11> kSanctionReasons = {53, 54, 55, 56, 57, 58, 59, 61, 62, 64, 65};
constexpr std::array<int, 8> kProfiles = {97, 29, 136, 57, 100, 162, 108, 65};
constexpr std::array<int, 6> kSpecialties = {76, 49, 53, 39, 16, 22};

QByteArray code6(const QString& code)
{
    return code.toLatin1().left(6);
}

struct Context {
    const SampleOptions& o;
    XmlStream& x;
    QByteArray lpu;
    QByteArray smo;
    bool dispensarisation = false;
    qint64 index = 0; // of the completed case being written
};

void writeKsg(Context& c, Random& r, const CasePlan& plan, const CasePlan::Case& sl)
{
    XmlStream& x = c.x;
    x.open("KSG_KPG");
    char ksg[16];
    std::snprintf(ksg, sizeof ksg, "%s%02d.%03d", plan.uslOk == 1 ? "st" : "ds", r.between(1, 36), r.between(1, 30));
    x.ascii("N_KSG", ksg);
    x.number("VER_KSG", c.o.year);
    x.number("KSG_PG", 0);
    x.money("KOEF_Z", r.between(50, 400));
    x.ascii("KOEF_UP", "1.00000");
    x.money("BZTSZ", 2598670);
    x.ascii("KOEF_D", "1.00");
    x.ascii("KOEF_U", "1.00");
    x.number("SL_K", sl.koefs > 0 ? 1 : 0);
    if (sl.koefs > 0) {
        x.ascii("IT_SL", "1.10");
        for (int k = 0; k < sl.koefs; ++k) {
            x.open("SL_KOEF");
            x.number("IDSL", k + 1);
            x.money("Z_SL", 100 + r.between(5, 50)); // a coefficient, not a completed case
            x.close("SL_KOEF");
        }
    }
    x.close("KSG_KPG");
}

void writeService(Context& c, Random& r, const CasePlan& plan, const CasePlan::Case& sl, int n,
                  const CasePlan::Service& s, int profil, int det, QStringView ds)
{
    XmlStream& x = c.x;
    x.open("USL");
    x.number("IDSERV", n + 1);
    x.ascii("LPU", c.lpu);
    if (r.percent(40))
        x.ascii("LPU_1", c.lpu);
    if (r.percent(40))
        x.number("PODR", r.between(100, 199));
    x.number("PROFIL", profil);
    const QStringView code = pickServiceCode(r, plan.uslOk);
    if (plan.uslOk <= 2)
        x.text("VID_VME", code);
    // What the service is billed under: a stay under its group on its first service, an emergency
    // call under the call, an examination under its dispensarisation code. The code drawn above
    // stays drawn, so that everything after it is as it was.
    QString billed = code.toString();
    if (c.dispensarisation)
        billed = dispensarisationCode(c.index, n);
    else if (plan.uslOk <= 2 && n == 0 && billedUnderGroup(c.index))
        billed = groupServiceCode(c.o, c.index, plan.uslOk);
    else if (plan.uslOk == 4)
        billed = QStringLiteral("98.02");
    x.number("DET", det);
    const int in = sl.day1 + r.below(sl.day2 - sl.day1 + 1);
    x.date("DATE_IN", in);
    x.date("DATE_OUT", plan.uslOk <= 2 ? sl.day2 : in);
    x.text("DS", ds);
    x.text("CODE_USL", billed);
    x.money("KOL_USL", s.kol * 100);
    x.money("TARIF", s.tarif);
    x.money("SUMV_USL", s.sum);
    x.number("PRVS", r.pick(kSpecialties));
    x.ascii("CODE_MD", snilsWithCheck(r));
    if (r.percent(2))
        x.number("NPL", r.between(1, 4));
    if (r.percent(2))
        x.text("COMENTU", pickCaseComment(r));
    x.close("USL");
}

void writeCase(Context& c, Random& r, const CasePlan& plan, const CasePlan::Case& sl, const QByteArray& slId,
               const Person& p)
{
    XmlStream& x = c.x;
    x.open("SL");
    x.ascii("SL_ID", slId);
    if (r.percent(50))
        x.ascii("LPU_1", c.lpu);
    if (r.percent(50))
        x.number("PODR", r.between(100, 199));
    const int profil = r.pick(kProfiles);
    x.number("PROFIL", profil);
    if (sl.ksg)
        x.number("PROFIL_K", r.between(1, 80));
    const int det = p.age < 18 ? 1 : 0;
    x.number("DET", det);
    if (plan.uslOk == 3) {
        static const std::array<const char*, 4> aims = {"1.0", "1.3", "2.1", "3.0"};
        x.ascii("P_CEL", r.pick(aims));
    }
    if (r.percent(1))
        x.text("NHISTORY", u"А-12 & <Б>"); // seen in the wild: punctuation straight from a form
    else
        x.ascii("NHISTORY", QByteArray::number(r.between(1, 99999)) + '/' + QByteArray::number(c.o.year % 100));
    if (sl.ksg)
        x.number("P_PER", r.between(1, 4));
    x.date("DATE_1", sl.day1);
    x.date("DATE_2", sl.day2);
    if (sl.ksg)
        x.number("KD", std::max(1, sl.day2 - sl.day1));
    if (r.percent(5))
        x.text("DS0", pickDiagnosis(r));
    const QStringView ds1 = pickDiagnosis(r);
    x.text("DS1", ds1);
    if (r.percent(20)) {
        const int n = r.between(1, 2);
        for (int k = 0; k < n; ++k)
            x.text("DS2", pickDiagnosis(r));
    }
    if (plan.uslOk == 3 && r.percent(60))
        x.number("C_ZAB", r.between(1, 3));
    if (r.percent(20))
        x.number("DN", r.between(1, 2));
    if (r.percent(10))
        x.ascii("CODE_MES1", QByteArray::number(r.between(1000, 9999)));
    if (sl.ksg)
        writeKsg(c, r, plan, sl);
    x.number("PRVS", r.pick(kSpecialties));
    x.ascii("VERS_SPEC", "V021");
    const QByteArray doctor = snilsWithCheck(r); // drawn whatever is written: the later draws stay as they were
    x.ascii("IDDOKT", plan.doctor >= 0 ? doctorSnils(c.o, plan.doctor) : doctor);
    if (plan.uslOk == 3)
        x.ascii("ED_COL", "1.00");
    x.money("TARIF", sl.tarif);
    x.money("SUM_M", sl.sum);
    for (int u = 0; u < sl.services; ++u)
        writeService(c, r, plan, sl, u, plan.usl[sl.firstService + u], profil, det, ds1);
    if (r.percent(8))
        x.text("COMENTSL", pickCaseComment(r));
    x.close("SL");
}

void writeSanction(Context& c, Random& r, const CasePlan::Sanction& s, const std::vector<QByteArray>& slIds, int actDay)
{
    XmlStream& x = c.x;
    x.open("SANK");
    x.ascii("S_CODE", guid(r));
    x.money("S_SUM", s.sum);
    x.number("S_TIP", s.tip);
    for (int k = 0; k < s.cases; ++k)
        x.ascii("SL_ID", slIds[s.firstCase + k]);
    x.number("S_OSN", r.pick(kSanctionReasons));
    x.date("DATE_ACT", actDay);
    static const std::array<const char16_t*, 3> kinds = {u"МЭК", u"МЭЭ", u"ЭКМП"};
    x.text("NUM_ACT", QString::fromUtf16(kinds[s.tip - 1]) + u'-' + QString::number(r.between(1, 999)));
    if (s.tip > 1)
        x.ascii("CODE_EXP", digits(r, 8));
    if (r.percent(70))
        x.text("S_COM", pickSanctionComment(r));
    x.number("S_IST", 1);
    x.close("SANK");
}

void writeEntry(Context& c, qint64 index, const CasePlan& plan, const Person& p)
{
    XmlStream& x = c.x;
    c.index = index;
    Random r(c.o.seed, kCaseTextStream, quint64(index));
    x.open("ZAP");
    x.number("N_ZAP", index + 1);
    x.number("PR_NOV", r.percent(3) ? 1 : 0);
    x.open("PACIENT");
    x.ascii("ID_PAC", p.idPac);
    x.number("VPOLIS", p.vpolis);
    if (!p.spolis.isEmpty())
        x.ascii("SPOLIS", p.spolis);
    x.ascii("NPOLIS", p.npolis);
    if (!p.enp.isEmpty() && r.percent(50))
        x.ascii("ENP", p.enp);
    if (r.percent(5))
        x.ascii("ST_OKATO", "60000");
    x.ascii("SMO", c.smo);
    if (r.percent(15))
        x.ascii("SMO_OGRN", "1027739008440");
    x.ascii("SMO_OK", "60000");
    if (r.percent(10))
        x.text("SMO_NAM", pickInsurerName(r));
    if (r.percent(2))
        x.number("INV", r.between(1, 3));
    x.number("NOVOR", 0);
    x.close("PACIENT");

    x.open("Z_SL");
    x.number("IDCASE", index + 1);
    x.number("USL_OK", plan.uslOk);
    x.number("VIDPOM", plan.uslOk <= 2 ? 31 : plan.uslOk == 4 ? 21 : r.percent(50) ? 12 : 13);
    x.number("FOR_POM", plan.uslOk == 4 ? 1 : plan.uslOk == 1 && r.percent(30) ? 2 : 3);
    if (plan.uslOk <= 2 && r.percent(70)) {
        x.ascii("NPR_MO", c.lpu);
        x.date("NPR_DATE", plan.day1 - r.between(0, 20));
    }
    x.ascii("LPU", c.lpu);
    x.date("DATE_Z_1", plan.day1);
    x.date("DATE_Z_2", plan.day2);
    if (plan.uslOk <= 2)
        x.number("KD_Z", std::max(1, plan.day2 - plan.day1));
    const int result = plan.uslOk * 100 + r.between(1, 5);
    x.number("RSLT", plan.toHospital ? 403 : result);
    x.number("ISHOD", plan.uslOk * 100 + r.between(1, 4));
    if (r.percent(2))
        x.number("OS_SLUCH", 2);
    if (plan.uslOk == 1 && r.percent(10))
        x.number("VB_P", 1);
    std::vector<QByteArray> slIds;
    slIds.reserve(plan.sl.size());
    for (const CasePlan::Case& sl : plan.sl) {
        slIds.push_back(guid(r));
        writeCase(c, r, plan, sl, slIds.back(), p);
    }
    static const std::array<int, 4> idsp = {33, 33, 30, 24};
    x.number("IDSP", idsp[plan.uslOk - 1]);
    x.money("SUMV", plan.sumv);
    x.number("OPLATA", plan.oplata);
    x.money("SUMP", plan.sump);
    const int actDay = fileDay(c.o) + 20;
    for (const CasePlan::Sanction& s : plan.sank)
        writeSanction(c, r, s, slIds, actDay);
    if (!plan.sank.empty())
        x.money("SANK_IT", plan.sankIt);
    x.close("Z_SL");
    x.close("ZAP");
}

} // namespace

int fileDay(const SampleOptions& o)
{
    const QDate first(o.year, o.month, 1);
    Random r(o.seed, kHeaderStream, 0);
    return int(first.toJulianDay()) + first.daysInMonth() + r.between(1, 9);
}

qint64 writeMainFile(const QString& path, const SampleOptions& o, const QString& mainName, const SampleTotals& t)
{
    XmlStream x(path, o.utf8Body);
    Context c{o, x, o.senderType == QLatin1Char('M') ? code6(o.senderCode) : QByteArray("610099"),
              o.receiverType == QLatin1Char('S') ? o.receiverCode.toLatin1() : QByteArray("61005"),
              isDispensarisation(o)};
    x.open("ZL_LIST");
    x.open("ZGLV");
    x.text("VERSION", o.version);
    x.date("DATA", fileDay(o));
    x.text("FILENAME", mainName);
    x.number("SD_Z", t.completedCases);
    x.close("ZGLV");
    x.open("SCHET");
    x.number("CODE", o.seed % 100000 + 1);
    x.ascii("CODE_MO", c.lpu);
    x.number("YEAR", o.year);
    x.number("MONTH", o.month);
    x.text("NSCHET", QString::number(o.month) + u'/' + QString::number(o.packet) + QStringLiteral("-Ё"));
    x.date("DSCHET", fileDay(o));
    x.ascii("PLAT", c.smo);
    x.money("SUMMAV", t.sumv);
    x.text("COMENTS", invoiceComment());
    x.money("SUMMAP", t.sump);
    x.money("SANK_MEK", t.sanctionSum[0]);
    x.money("SANK_MEE", t.sanctionSum[1]);
    x.money("SANK_EKMP", t.sanctionSum[2]);
    x.close("SCHET");

    CasePlan plan;
    qint64 personIndex = -1;
    Person person;
    for (qint64 i = 0; i < t.completedCases; ++i) {
        planCase(o, i, plan);
        if (plan.newPerson) {
            ++personIndex;
            person = drawPerson(o.seed, o.year, o.month, personIndex);
        }
        writeEntry(c, i, plan, person);
    }
    x.close("ZL_LIST");
    return x.commit();
}

} // namespace samples
