// The result rows of the order No. 23 case return: the source rows of the month from the database,
// re-coded and joined here with the small reference tables, the same on both engines.
#include "monitoring/Prikaz23Return.h"

#include "core/Error.h"
#include "core/Prompter.h"
#include "core/ValueText.h"
#include "db/Connection.h"

#include <QHash>

namespace monitoring {

namespace {

constexpr int kTimeoutSeconds = 1800;

const QDate kOpenEnd(2099, 1, 1);

QDate dateOf(const core::Value& v)
{
    return v.isNull() ? QDate() : v.toDateTime().date();
}

// A reference row's validity: no begin, never valid; an empty end is open.
struct Validity {
    QDate begin, end;
    Validity(const core::Value& b, const core::Value& e) : begin(dateOf(b)), end(e.isNull() ? kOpenEnd : dateOf(e)) {}
    bool holds(QDate day) const { return begin.isValid() && day.isValid() && begin <= day && day <= end; }
    bool meets(QDate from, QDate to) const { return begin.isValid() && begin <= to && end >= from; }
};

struct Department {
    qint64 idump;
    Validity valid;
};

struct Coefficient {
    core::Value idsl, zkoef;
    Validity valid;
    QString key; // IDSL and ZKOEF as text: the result rows are distinct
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
                {d.value(i, 1).isNull() ? -1 : d.value(i, 1).toInteger(), Validity(d.value(i, 2), d.value(i, 3))});
        const db::ResultSet k = c.queryNamed(QStringLiteral("prikaz23_coefficients"), {}, kTimeoutSeconds);
        for (int i = 0; i < k.rowCount(); ++i)
            coefficients[core::valueText(k.value(i, 0)).trimmed()].append(
                {k.value(i, 1), k.value(i, 2), Validity(k.value(i, 3), k.value(i, 4)),
                 core::valueText(k.value(i, 1)) + QLatin1Char('|') + core::valueText(k.value(i, 2))});
    }
    bool anyDepartmentIn(QDate from, QDate to) const
    {
        for (const QList<Department>& ds : departments) {
            for (const Department& d : ds) {
                if (d.valid.meets(from, to))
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
            if (d.idump == uslOk && d.valid.holds(day))
                return true;
        }
        return false;
    }
};

// The coefficients of the group valid on the day, each distinct pair once.
void coefficientsOn(const QList<Coefficient>* all, QDate day, std::vector<const Coefficient*>& out)
{
    out.clear();
    if (!all)
        return;
    for (const Coefficient& k : *all) {
        if (!k.valid.holds(day))
            continue;
        bool seen = false;
        for (const Coefficient* o : out)
            seen = seen || o->key == k.key;
        if (!seen)
            out.push_back(&k);
    }
}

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

// What a row takes from its service code alone. A month repeats a few hundred codes over tens of
// thousands of rows, so each is worked out once.
struct CodeRules {
    bool ab = false;    // a service code proper (A…, B…): dialysis
    QString ksg;        // "DIAL", or characters 6 to 8 of the code
    core::Value group;  // K_KSG as written: DIAL, or the group number without leading zeros
    QString podr;       // the first five characters
    QString podr2017;   // a 2017 day-hospital department; empty when the group has none
    core::Value points; // for A…/B… codes, the code with its points restored
    const QList<Coefficient>* coefficients = nullptr;

    CodeRules(const QString& code, const References& refs)
    {
        ab = code.startsWith(QLatin1Char('A')) || code.startsWith(QLatin1Char('B'));
        ksg = ab ? QStringLiteral("DIAL") : code.mid(5, 3);
        bool number = false;
        const int n = ksg.toInt(&number);
        group = ab || !number ? ksg : QString::number(n);
        podr = code.left(5);
        const QString suffix = number ? R::daySuffix2017(n) : QString();
        if (!suffix.isEmpty())
            podr2017 = code.left(2) + suffix;
        if (ab) {
            QString service = code;
            service.remove(QLatin1Char('.'));
            if (!service.isEmpty())
                points = R::withPoints(service);
        }
        const auto it = refs.coefficients.constFind(ksg);
        coefficients = it == refs.coefficients.constEnd() ? nullptr : &*it;
    }
};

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

// The result rows of the source rows, one row object refilled for each.
class Deriver {
public:
    Deriver(const db::ResultSet& source, const References& refs, const QHash<qint64, core::Decimal>& mek)
        : src_{source}
        , refs_(refs)
        , mek_(mek)
    {
    }

    // Hands on the row's result rows: none, one, or one per complexity coefficient.
    void derive(int i, const std::function<void(const R::Row&)>& take);

private:
    const CodeRules& rulesOf(const QString& code)
    {
        auto it = codes_.find(code);
        if (it == codes_.end())
            it = codes_.insert(code, CodeRules(code, refs_));
        return *it;
    }
    const core::Value& operationOf(const QString& hir)
    {
        auto it = operations_.find(hir);
        if (it == operations_.end()) {
            QString service = hir;
            service.remove(QLatin1Char('.'));
            it = operations_.insert(hir, service.isEmpty() ? core::Value() : core::Value(R::withPoints(service)));
        }
        return *it;
    }
    // The result, with the condition's first digit and "01" where the result is of another one.
    static core::Value result(const QString& rslt, int uslOk)
    {
        static const QString hospital = QStringLiteral("101"), day = QStringLiteral("201");
        if (uslOk == 1 || uslOk == 2) {
            if (!rslt.isEmpty() && rslt[0] == QChar(u'0' + uslOk))
                return rslt;
            return uslOk == 1 ? hospital : day;
        }
        const QString u = QString::number(uslOk);
        return rslt.left(1) != u ? u + QStringLiteral("01") : rslt;
    }
    void fill(int i, const CodeRules& rules, int uslOk, const QString& lpu, const QString& key);

    Source src_;
    const References& refs_;
    const QHash<qint64, core::Decimal>& mek_;
    QHash<QString, CodeRules> codes_;
    QHash<QString, core::Value> operations_;
    std::vector<const Coefficient*> valid_;
    R::Row row_;
};

void Deriver::derive(int i, const std::function<void(const R::Row&)>& take)
{
    const int uslOk = int(src_.at(i, src_.usl_ok).toInteger());
    const CodeRules& rules = rulesOf(core::valueText(src_.at(i, src_.code)));
    const QDate end = dateOf(src_.at(i, src_.date_2));
    static const QString hospitalDialysis = QStringLiteral("83.18"), dayDialysis = QStringLiteral("93.18");
    const QString* podr = &rules.podr;
    if (rules.ab)
        podr = uslOk == 1 ? &hospitalDialysis : &dayDialysis;
    else if (uslOk == 2 && end.year() == 2017)
        podr = &rules.podr2017;
    if (podr->isEmpty() || excluded(rules.ksg, uslOk))
        return;
    const QString lpu = R::recodedLpu(core::valueText(src_.at(i, src_.lpu)));
    const QString key = *podr + QLatin1Char('_') + lpu;
    if (!refs_.hasDepartment(key, uslOk, end))
        return;
    fill(i, rules, uslOk, lpu, key);
    coefficientsOn(rules.coefficients, end, valid_);
    if (valid_.empty()) {
        static const QString none = QStringLiteral("0");
        row_[R::SL_K] = none;
        row_[R::IT_SL] = row_[R::Z_SL] = row_[R::IDSL] = core::Value();
        take(row_);
        return;
    }
    static const QString some = QStringLiteral("1");
    row_[R::SL_K] = some;
    for (const Coefficient* k : valid_) {
        row_[R::IT_SL] = k->zkoef;
        row_[R::Z_SL] = k->zkoef;
        row_[R::IDSL] = k->idsl;
        take(row_);
    }
}

void Deriver::fill(int i, const CodeRules& rules, int uslOk, const QString& lpu, const QString& key)
{
    static const QString one = QStringLiteral("1"), zero = QStringLiteral("0");
    R::Row& row = row_;
    row[R::VPOLIS] = src_.at(i, src_.vpolis);
    row[R::SPOLIS] = src_.at(i, src_.spolis);
    row[R::NPOLIS] = src_.at(i, src_.npolis);
    row[R::W] = src_.at(i, src_.w);
    row[R::DR] = src_.at(i, src_.dr);
    const auto group = R::ageGroup(dateOf(src_.at(i, src_.dr)), dateOf(src_.at(i, src_.date_1)));
    row[R::VZST] = group ? core::Value(*group) : core::Value();
    row[R::IDCASE] = src_.at(i, src_.idcase);
    row[R::FOR_POM] = src_.at(i, src_.for_pom);
    row[R::LPU] = lpu;
    row[R::PODR] = key;
    row[R::DATE_1] = src_.at(i, src_.date_1);
    row[R::DATE_2] = src_.at(i, src_.date_2);
    row[R::DS1] = src_.at(i, src_.ds1);
    row[R::DS2] = src_.at(i, src_.ds2);
    row[R::RSLT] = result(core::valueText(src_.at(i, src_.rslt)), uslOk);
    row[R::K_KSG] = rules.group;
    row[R::KSG_PG] = 0;
    row[R::UR_K] = one;
    const core::Value sum = minus(src_.at(i, src_.sumv).toDecimal(), mek_.value(src_.at(i, src_.idcase).toInteger()));
    row[R::SUM_DIAL] = rules.ab ? sum : core::Value(0);
    row[R::SUM_KSG] = rules.ab ? core::Value(0) : sum;
    row[R::SUM_IT] = sum;
    const core::Value& day = src_.at(i, src_.pvt_day);
    row[R::PVT] = !day.isNull() && day.toInteger() >= 1 && day.toInteger() <= 30 ? one : zero;
    row[R::IDSERV] = src_.at(i, src_.idserv);
    row[R::KOL_USL] = src_.at(i, src_.kol_usl);
    row[R::SUM_USL] = rules.ab ? src_.at(i, src_.sumv_usl) : core::Value();
    row[R::CODE_USL] = rules.ab ? rules.points : operationOf(core::valueText(src_.at(i, src_.hir)));
}

} // namespace

void Prikaz23Return::forEachRow(db::Connection& connection, const Period& period, core::Progress& progress,
                                const std::function<void(const Row&)>& take)
{
    const References refs(connection);
    db::ResultSet source;
    {
        const WorkTables work(connection, period);
        progress.advance(1);
        source = connection.queryNamed(QStringLiteral("prikaz23_cases"), WorkTables::bounds(period), kTimeoutSeconds);
    }
    // Cases but no department valid in the month: the reference table was not loaded for it, and
    // a file without its cases would pass for a month without any.
    const QDate first(period.year.toInt(), period.month.toInt(), 1);
    if (!source.isEmpty() && !refs.anyDepartmentIn(first, first.addMonths(1).addDays(-1)))
        throw core::Error(QStringLiteral("В справочнике отделений TKOMO_2 нет отделений, действующих в периоде %1. "
                                         "Загрузите справочник (reference-load TKOMO_2 ФАЙЛ) и повторите выгрузку")
                              .arg(period.text()));
    const QHash<qint64, core::Decimal> mek = mekSums(connection, WorkTables::bounds(period));
    progress.advance(2);
    Deriver rows(source, refs, mek);
    for (int i = 0; i < source.rowCount(); ++i)
        rows.derive(i, take);
}

QList<Prikaz23Return::Row> Prikaz23Return::rows(db::Connection& connection, const Period& period,
                                                core::Progress& progress)
{
    QList<Row> out;
    forEachRow(connection, period, progress, [&out](const Row& r) { out.append(r); });
    return out;
}

} // namespace monitoring
