#include "monitoring/Prikaz23Return.h"

#include "core/Error.h"
#include "core/Prompter.h"
#include "core/ValueText.h"
#include "db/Connection.h"
#include "monitoring/ReturnXml.h"

#include <QHash>
#include <QSet>

namespace monitoring {

namespace {

constexpr int kTimeoutSeconds = 1800;

const QDate kOpenEnd(2099, 1, 1);

QDate dateOf(const core::Value& v)
{
    return v.isNull() ? QDate() : v.toDateTime().date();
}

// A reference row's validity holds the day; an empty end is open.
bool validOn(const core::Value& begin, const core::Value& end, QDate day)
{
    const QDate b = dateOf(begin), e = end.isNull() ? kOpenEnd : dateOf(end);
    return b.isValid() && day.isValid() && b <= day && day <= e;
}

struct Department {
    qint64 idump;
    core::Value begin, end;
};

struct Coefficient {
    core::Value idsl, zkoef, begin, end;
};

// a - b exactly, at the larger of the two scales.
core::Decimal minus(const core::Decimal& a, const core::Decimal& b)
{
    const int scale = qMax(a.scale(), b.scale());
    const auto x = a.rescaled(scale), y = b.rescaled(scale);
    return x && y ? core::Decimal(x->unscaled() - y->unscaled(), scale) : core::Decimal();
}

// The amounts withdrawn by medico-economic control, per case. Summed here from the sanctions'
// own column: a sum computed by the server comes through some drivers typed by its first value.
QHash<qint64, core::Decimal> mekSums(db::Connection& c, const db::Params& bounds)
{
    QHash<qint64, core::Decimal> sums;
    const db::ResultSet r = c.queryNamed(QStringLiteral("prikaz23_mek"), bounds, kTimeoutSeconds);
    for (int i = 0; i < r.rowCount(); ++i) {
        core::Decimal& s = sums[r.value(i, 0).toInteger()];
        s = minus(s, minus(core::Decimal(), r.value(i, 1).toDecimal()));
    }
    return sums;
}

// The reference tables are small: read once per export and looked up here.
struct References {
    QHash<QString, QList<Department>> departments;   // by IDOTD
    QHash<QString, QList<Coefficient>> coefficients; // by ksg

    explicit References(db::Connection& c)
    {
        const db::ResultSet d = c.queryNamed(QStringLiteral("prikaz23_departments"), {}, kTimeoutSeconds);
        for (int i = 0; i < d.rowCount(); ++i)
            departments[core::valueText(d.value(i, 0)).trimmed()].append(
                {d.value(i, 1).isNull() ? -1 : d.value(i, 1).toInteger(), d.value(i, 2), d.value(i, 3)});
        const db::ResultSet k = c.queryNamed(QStringLiteral("prikaz23_coefficients"), {}, kTimeoutSeconds);
        for (int i = 0; i < k.rowCount(); ++i)
            coefficients[core::valueText(k.value(i, 0)).trimmed()].append(
                {k.value(i, 1), k.value(i, 2), k.value(i, 3), k.value(i, 4)});
    }
    bool anyDepartmentIn(QDate from, QDate to) const
    {
        for (const QList<Department>& ds : departments) {
            for (const Department& d : ds) {
                const QDate b = dateOf(d.begin), e = d.end.isNull() ? kOpenEnd : dateOf(d.end);
                if (b.isValid() && b <= to && e >= from)
                    return true;
            }
        }
        return false;
    }
    bool hasDepartment(const QString& key, qint64 uslOk, QDate day) const
    {
        const auto it = departments.constFind(key);
        if (it == departments.constEnd())
            return false;
        for (const Department& d : *it) {
            if (d.idump == uslOk && validOn(d.begin, d.end, day))
                return true;
        }
        return false;
    }
    QList<const Coefficient*> coefficientsOn(const QString& ksg, QDate day) const
    {
        QList<const Coefficient*> out;
        const auto it = coefficients.constFind(ksg);
        if (it == coefficients.constEnd())
            return out;
        QSet<QString> seen; // the result rows are distinct
        for (const Coefficient& k : *it) {
            const QString key = core::valueText(k.idsl) + QLatin1Char('|') + core::valueText(k.zkoef);
            if (validOn(k.begin, k.end, day) && !seen.contains(key)) {
                seen.insert(key);
                out.append(&k);
            }
        }
        return out;
    }
};

// Groups the receiver does not take in the condition.
bool excluded(const QString& ksg, int uslOk)
{
    if (ksg.size() != 3)
        return false;
    if (uslOk == 2)
        return ksg >= QLatin1String("054") && ksg <= QLatin1String("061");
    if (uslOk == 1)
        return ksg == QLatin1String("022") || ksg == QLatin1String("062") ||
               (ksg >= QLatin1String("146") && ksg <= QLatin1String("155"));
    return false;
}

class WorkTables {
public:
    WorkTables(db::Connection& c, const Period& p) : c_(c)
    {
        c_.execNamed(QStringLiteral("prikaz23_work_create"), {}, kTimeoutSeconds);
        c_.execNamed(QStringLiteral("prikaz23_work_fill"), bounds(p), kTimeoutSeconds);
    }
    ~WorkTables()
    {
        try {
            c_.execNamed(QStringLiteral("prikaz23_work_drop"), {}, kTimeoutSeconds);
        } catch (...) { // the connection's own tables go with it anyway
        }
    }
    WorkTables(const WorkTables&) = delete;
    WorkTables& operator=(const WorkTables&) = delete;

    static db::Params bounds(const Period& p)
    {
        const QDate first(p.year.toInt(), p.month.toInt(), 1);
        return {{QStringLiteral("DATE_1"), first}, {QStringLiteral("DATE_2"), first.addDays(first.daysInMonth() - 1)}};
    }

private:
    db::Connection& c_;
};

using R = Prikaz23Return;

const char* const kColumnNames[Prikaz23Return::kColumns] = {
    "VPOLIS", "SPOLIS", "NPOLIS",   "W",       "DR",     "VZST",  "IDCASE", "FOR_POM", "LPU",     "PODR",
    "DATE_1", "DATE_2", "DS1",      "DS2",     "RSLT",   "K_KSG", "KSG_PG", "UR_K",    "SL_K",    "IT_SL",
    "Z_SL",   "IDSL",   "SUM_DIAL", "SUM_KSG", "SUM_IT", "PVT",   "IDSERV", "KOL_USL", "SUM_USL", "CODE_USL"};

// The source columns by name, found once per result.
struct Source {
    const db::ResultSet& r;
    int code = r.requireColumn(u"CODE");
    int date_1 = r.requireColumn(u"DATE_1");
    int date_2 = r.requireColumn(u"DATE_2");
    int dr = r.requireColumn(u"DR");
    int ds1 = r.requireColumn(u"DS1");
    int ds2 = r.requireColumn(u"DS2");
    int for_pom = r.requireColumn(u"FOR_POM");
    int hir = r.requireColumn(u"HIR");
    int idcase = r.requireColumn(u"IDCASE");
    int idserv = r.requireColumn(u"IDSERV");
    int kol_usl = r.requireColumn(u"KOL_USL");
    int lpu = r.requireColumn(u"LPU");
    int npolis = r.requireColumn(u"NPOLIS");
    int pvt_day = r.requireColumn(u"PVT_DAY");
    int rslt = r.requireColumn(u"RSLT");
    int spolis = r.requireColumn(u"SPOLIS");
    int sumv = r.requireColumn(u"SUMV");
    int sumv_usl = r.requireColumn(u"SUMV_USL");
    int usl_ok = r.requireColumn(u"USL_OK");
    int vpolis = r.requireColumn(u"VPOLIS");
    int w = r.requireColumn(u"W");
    const core::Value& at(int row, int column) const { return r.value(row, column); }
};

// One result row (or none, or one per coefficient) from one source row.
void derive(const Source& src, int i, const References& refs, const QHash<qint64, core::Decimal>& mek,
            QList<R::Row>& out)
{
    const int uslOk = int(src.at(i, src.usl_ok).toInteger());
    const QString code = core::valueText(src.at(i, src.code));
    const bool ab = code.startsWith(QLatin1Char('A')) || code.startsWith(QLatin1Char('B'));
    const QString ksg = ab ? QStringLiteral("DIAL") : code.mid(5, 3);
    const bool dial = ksg == QLatin1String("DIAL");
    const QDate end = dateOf(src.at(i, src.date_2));
    const QString lpu = R::recodedLpu(core::valueText(src.at(i, src.lpu)));

    QString podr;
    if (dial) {
        podr = uslOk == 1 ? QStringLiteral("83.18") : QStringLiteral("93.18");
    } else if (uslOk == 2 && end.year() == 2017) {
        bool digits = false;
        const QString suffix = R::daySuffix2017(ksg.toInt(&digits));
        podr = digits && !suffix.isEmpty() ? code.left(2) + suffix : QString();
    } else {
        podr = code.left(5);
    }
    if (podr.isEmpty() || excluded(ksg, uslOk))
        return;
    const QString key = podr + QLatin1Char('_') + lpu;
    if (!refs.hasDepartment(key, uslOk, end))
        return;

    R::Row row;
    row[R::VPOLIS] = src.at(i, src.vpolis);
    row[R::SPOLIS] = src.at(i, src.spolis);
    row[R::NPOLIS] = src.at(i, src.npolis);
    row[R::W] = src.at(i, src.w);
    row[R::DR] = src.at(i, src.dr);
    if (const auto group = R::ageGroup(dateOf(src.at(i, src.dr)), dateOf(src.at(i, src.date_1))))
        row[R::VZST] = *group;
    row[R::IDCASE] = src.at(i, src.idcase);
    row[R::FOR_POM] = src.at(i, src.for_pom);
    row[R::LPU] = lpu;
    row[R::PODR] = key;
    row[R::DATE_1] = src.at(i, src.date_1);
    row[R::DATE_2] = src.at(i, src.date_2);
    row[R::DS1] = src.at(i, src.ds1);
    row[R::DS2] = src.at(i, src.ds2);
    const QString rslt = core::valueText(src.at(i, src.rslt));
    row[R::RSLT] = rslt.left(1) != QString::number(uslOk) ? QString::number(uslOk) + QStringLiteral("01") : rslt;
    bool number = false;
    const int n = ksg.toInt(&number);
    row[R::K_KSG] = dial || !number ? ksg : QString::number(n);
    row[R::KSG_PG] = 0;
    row[R::UR_K] = QStringLiteral("1");
    const core::Value sum = minus(src.at(i, src.sumv).toDecimal(), mek.value(src.at(i, src.idcase).toInteger()));
    row[R::SUM_DIAL] = dial ? sum : core::Value(0);
    row[R::SUM_KSG] = dial ? core::Value(0) : sum;
    row[R::SUM_IT] = sum;
    const core::Value& day = src.at(i, src.pvt_day);
    row[R::PVT] = !day.isNull() && day.toInteger() >= 1 && day.toInteger() <= 30 ? QStringLiteral("1")
                                                                                 : QStringLiteral("0");
    row[R::IDSERV] = src.at(i, src.idserv);
    row[R::KOL_USL] = src.at(i, src.kol_usl);
    if (ab)
        row[R::SUM_USL] = src.at(i, src.sumv_usl);
    QString service = ab ? code : core::valueText(src.at(i, src.hir));
    service.remove(QLatin1Char('.'));
    if (!service.isEmpty())
        row[R::CODE_USL] = R::withPoints(service);

    const QList<const Coefficient*> coefficients = refs.coefficientsOn(ksg, end);
    if (coefficients.isEmpty()) {
        row[R::SL_K] = QStringLiteral("0");
        out.append(row);
        return;
    }
    row[R::SL_K] = QStringLiteral("1");
    for (const Coefficient* k : coefficients) {
        row[R::IT_SL] = k->zkoef;
        row[R::Z_SL] = k->zkoef;
        row[R::IDSL] = k->idsl;
        out.append(row);
    }
}

} // namespace

const QString& Prikaz23Return::columnName(Column c)
{
    static const auto names = [] {
        std::array<QString, kColumns> out;
        for (int i = 0; i < kColumns; ++i)
            out[i] = QLatin1String(kColumnNames[i]);
        return out;
    }();
    return names[c];
}

QStringList Prikaz23Return::periods(db::Connection&) const
{
    QStringList out;
    for (int y = 2015; y <= 2019; ++y) {
        for (int m = 1; m <= 12; ++m)
            out.append(QStringLiteral("%1 %2").arg(y).arg(m, 2, 10, QLatin1Char('0')));
    }
    return out;
}

QString Prikaz23Return::recodedLpu(const QString& lpu)
{
    static const QHash<QString, QString> codes{
        {QStringLiteral("791001"), QStringLiteral("790001")}, {QStringLiteral("792001"), QStringLiteral("790001")},
        {QStringLiteral("793001"), QStringLiteral("790001")}, {QStringLiteral("791010"), QStringLiteral("790010")},
        {QStringLiteral("796010"), QStringLiteral("790010")}, {QStringLiteral("797010"), QStringLiteral("790010")},
        {QStringLiteral("798010"), QStringLiteral("790010")}, {QStringLiteral("799010"), QStringLiteral("790010")},
        {QStringLiteral("790015"), QStringLiteral("790013")}, {QStringLiteral("790029"), QStringLiteral("790013")},
        {QStringLiteral("790020"), QStringLiteral("790013")}, {QStringLiteral("790017"), QStringLiteral("790040")},
        {QStringLiteral("790018"), QStringLiteral("790040")}};
    return codes.value(lpu, lpu);
}

std::optional<int> Prikaz23Return::ageGroup(QDate birth, QDate start)
{
    if (!birth.isValid() || !start.isValid())
        return std::nullopt;
    const qint64 days = birth.daysTo(start);
    if (days >= 0 && days <= 28)
        return 1;
    if (days >= 29 && days <= 90)
        return 2;
    if (days >= 91 && days <= 365)
        return 3;
    int age = start.year() - birth.year();
    if (start.month() < birth.month() || (start.month() == birth.month() && start.day() < birth.day()))
        --age;
    if (age >= 1 && age <= 3)
        return 4;
    if (age >= 4 && age <= 17)
        return 5;
    if (age >= 18 && age <= 59)
        return 6;
    if (age >= 60 && age <= 74)
        return 7;
    if (age >= 75)
        return 8;
    return std::nullopt;
}

QString Prikaz23Return::daySuffix2017(int group)
{
    // The last group of each run and the suffix of the run, in ascending order.
    static const struct {
        int last;
        const char* suffix;
    } runs[] = {{7, ".27"},   {8, ".07"},   {9, ".05"},   {10, ".11"},  {11, ".43"},  {12, ".02"},  {15, ".23"},
                {17, ".21"},  {18, ".13"},  {20, ".08"},  {30, ".09"},  {32, ".02"},  {34, ".49"},  {36, ".34"},
                {38, ".14"},  {39, ".47"},  {43, ".12"},  {54, ".23"},  {60, ".41"},  {66, ".40"},  {68, ".46"},
                {69, ".32"},  {70, ".50"},  {73, ".13"},  {74, ".22"},  {75, ".01"},  {76, ".13"},  {80, ".18"},
                {86, ".21"},  {99, ".13"},  {100, ".19"}, {103, ".22"}, {107, ".08"}, {108, ".34"}, {112, ".65"},
                {113, ".14"}, {114, ".02"}, {115, ".18"}, {116, ".47"}, {117, ".65"}, {118, ".41"}, {119, ".34"},
                {120, ".13"}};
    if (group < 1)
        return {};
    for (const auto& r : runs) {
        if (group <= r.last)
            return QLatin1String(r.suffix);
    }
    return {};
}

QString Prikaz23Return::withPoints(const QString& code)
{
    const qsizetype n = code.size();
    if (code.startsWith(QLatin1Char('A')) && n >= 8 && n <= 12) {
        QString out = code.left(3) + QLatin1Char('.') + code.mid(3, 2) + QLatin1Char('.') + code.mid(5, 3);
        if (n > 8)
            out += QLatin1Char('.') + code.mid(8);
        return out;
    }
    if (code.startsWith(QLatin1Char('B')) && n > 6)
        return code.left(3) + QLatin1Char('.') + code.mid(3, 3) + QLatin1Char('.') + code.mid(6);
    return code;
}

QList<Prikaz23Return::Row> Prikaz23Return::rows(db::Connection& connection, const Period& period,
                                                core::Progress& progress)
{
    const References refs(connection);
    db::ResultSet source;
    {
        const WorkTables work(connection, period);
        progress.advance(1);
        source = connection.queryNamed(QStringLiteral("prikaz23_cases"), WorkTables::bounds(period), kTimeoutSeconds);
    }
    const db::Params bounds = WorkTables::bounds(period);
    // Cases but no department valid in the month: the reference table was not loaded for it, and
    // a file without its cases would pass for a month without any.
    const QDate first(period.year.toInt(), period.month.toInt(), 1);
    if (!source.isEmpty() && !refs.anyDepartmentIn(first, first.addMonths(1).addDays(-1)))
        throw core::Error(QStringLiteral("В справочнике отделений TKOMO_2 нет отделений, действующих в периоде %1. "
                                         "Загрузите справочник (reference-load TKOMO_2 ФАЙЛ) и повторите выгрузку")
                              .arg(period.text()));
    const QHash<qint64, core::Decimal> mek = mekSums(connection, bounds);
    progress.advance(2);
    QList<Row> out;
    out.reserve(source.rowCount());
    const Source columns{source};
    for (int i = 0; i < source.rowCount(); ++i)
        derive(columns, i, refs, mek, out);
    return out;
}

namespace {

// ISP_OB opened, with its header and the journal row's identification.
void writeHeader(ReturnDocument& doc, const JournalRow& row, const QString& exportDate)
{
    doc.open(QStringLiteral("ISP_OB"));
    doc.open(QStringLiteral("ZGLV"), 3);
    doc.element(QStringLiteral("VERSION"), QStringLiteral("2.0"), 5);
    doc.element(QStringLiteral("DATA"), exportDate, 5);
    doc.element(QStringLiteral("FILENAME"), row.fileName, 9);
    doc.close(QStringLiteral("ZGLV"), 3);
    doc.open(QStringLiteral("SVD"), 3);
    doc.element(QStringLiteral("CODE"), QString::number(row.id), 9);
    doc.element(QStringLiteral("YEAR"), row.year, 9);
    doc.element(QStringLiteral("MONTH"), row.month, 9);
    doc.close(QStringLiteral("SVD"), 3);
}

} // namespace

QByteArray Prikaz23Return::document(db::Connection& connection, const JournalRow& row, const QString& exportDate,
                                    core::Progress& progress) const
{
    progress.begin(QStringLiteral("Приказ №23: %1").arg(row.fileName), 3);
    const QList<Row> rs = rows(connection, row.period(), progress);
    ReturnDocument doc;
    const auto writer = [&doc](const Row& r, Column c, ValueKind kind = ValueKind::Text) {
        doc.writer(columnName(c), r[c], kind);
    };
    writeHeader(doc, row, exportDate);
    doc.open(QStringLiteral("PODR"), 5);
    int number = 0;
    for (qsizetype i = 0; i < rs.size();) {
        const Row& first = rs[i];
        doc.open(QStringLiteral("ZAP"), 5);
        doc.element(QStringLiteral("N_ZAP"), QString::number(++number), 5);
        doc.open(QStringLiteral("PACIENT"), 7);
        writer(first, VPOLIS);
        writer(first, SPOLIS);
        const QString npolis = returnText(first[NPOLIS]);
        doc.element(QStringLiteral("NPOLIS"), npolis.isEmpty() ? QStringLiteral("0") : npolis, 7);
        writer(first, W);
        writer(first, DR, ValueKind::Date);
        writer(first, VZST);
        doc.close(QStringLiteral("PACIENT"), 7);
        doc.open(QStringLiteral("SLUCH"), 7);
        for (Column c : {IDCASE, FOR_POM, LPU, PODR})
            writer(first, c);
        writer(first, DATE_1, ValueKind::Date);
        writer(first, DATE_2, ValueKind::Date);
        for (Column c : {DS1, DS2, RSLT, K_KSG, KSG_PG, UR_K, SL_K})
            writer(first, c);
        writer(first, IT_SL, ValueKind::Decimal);
        const bool dial = returnText(first[K_KSG]) == QLatin1String("DIAL");
        if (returnText(first[SL_K]) != QLatin1String("0")) {
            doc.open(QStringLiteral("SL_KOEF"), 9);
            writer(first, IDSL);
            writer(first, Z_SL, ValueKind::Decimal);
            doc.close(QStringLiteral("SL_KOEF"), 9);
        }
        writer(first, dial ? SUM_DIAL : SUM_KSG, ValueKind::Decimal);
        writer(first, SUM_IT, ValueKind::Decimal);
        writer(first, PVT);
        const core::Value idcase = first[IDCASE];
        for (; i < rs.size() && rs[i][IDCASE] == idcase; ++i) {
            const Row& r = rs[i];
            if (returnText(r[CODE_USL]).isEmpty())
                continue;
            doc.open(QStringLiteral("USL"), 9);
            writer(r, IDSERV);
            writer(r, CODE_USL);
            if (returnText(r[K_KSG]) == QLatin1String("DIAL")) {
                writer(r, KOL_USL);
                writer(r, SUM_USL, ValueKind::Decimal);
            }
            doc.close(QStringLiteral("USL"), 9);
        }
        doc.close(QStringLiteral("SLUCH"), 7);
        doc.close(QStringLiteral("ZAP"), 5);
    }
    doc.close(QStringLiteral("PODR"), 5);
    doc.close(QStringLiteral("ISP_OB"));
    progress.advance(3);
    progress.end();
    return doc.bytes();
}

} // namespace monitoring
