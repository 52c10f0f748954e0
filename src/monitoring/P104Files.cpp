#include "monitoring/P104Files.h"

#include "core/Error.h"
#include "core/Prompter.h"
#include "core/TextFile.h"
#include "core/ValueText.h"
#include "db/Connection.h"
#include "monitoring/ReturnJournal.h"
#include "monitoring/ReturnXml.h"

#include <QHash>
#include <QSet>
#include <map>
#include <optional>
#include <tuple>

namespace monitoring {

namespace {

constexpr int kTimeoutSeconds = 600;

bool isDeath(const QString& rslt)
{
    static const QSet<QString> deaths{QStringLiteral("105"), QStringLiteral("106"), QStringLiteral("205"),
                                      QStringLiteral("206"), QStringLiteral("313"), QStringLiteral("405"),
                                      QStringLiteral("406"), QStringLiteral("411")};
    return deaths.contains(rslt);
}

bool inRange(const QString& ds, const char* from, const char* to)
{
    return !ds.isEmpty() && ds >= QLatin1String(from) && ds <= QLatin1String(to);
}

// Service codes that keep a case out of the lists: the first service of the case decides, and a
// case without a service code is not listed (the condition on a missing code is not met).
bool listableService(const core::Value& code)
{
    if (code.isNull())
        return false;
    const QString c = code.toText().trimmed();
    for (const char* p : {"36.", "37.", "38."}) {
        if (c.startsWith(QLatin1String(p)))
            return false;
    }
    static const QSet<QString> excluded{QStringLiteral("60.01"), QStringLiteral("60.02"), QStringLiteral("60.03"),
                                        QStringLiteral("61.01"), QStringLiteral("61.02"), QStringLiteral("61.03"),
                                        QStringLiteral("61.04")};
    return !excluded.contains(c);
}

// Whole years from the birth to the day, as the server's age function counts them.
std::optional<int> ageOn(const QDate& birth, const QDate& day)
{
    if (!birth.isValid() || !day.isValid())
        return std::nullopt;
    int years = day.year() - birth.year();
    if (day.month() * 100 + day.day() < birth.month() * 100 + birth.day())
        --years;
    return years;
}

QDate dateOf(const core::Value& v)
{
    return v.isNull() ? QDate() : v.toDateTime().date();
}

struct CaseRow {
    qint64 id = 0;
    QDate dr, date1;
    QString ds1, rslt, forPom, apType;
    std::optional<qint64> uslOk;
    std::optional<int> age;
    bool listable = false;
    QString findingKey;
};

QString findingKey(const core::Value& file, const core::Value& nZap, const core::Value& idcase)
{
    return core::valueText(file).trimmed().toUpper() + QLatin1Char('|') + core::valueText(nZap) + QLatin1Char('|') +
           core::valueText(idcase);
}

// The columns of the case rows, found once.
struct CaseColumns {
    explicit CaseColumns(const db::ResultSet& r)
        : id(r.requireColumn(u"ID"))
        , dr(r.requireColumn(u"DR"))
        , date1(r.requireColumn(u"DATE_1"))
        , ds1(r.requireColumn(u"DS1"))
        , rslt(r.requireColumn(u"RSLT"))
        , uslOk(r.requireColumn(u"z_sl_usl_ok"))
        , forPom(r.requireColumn(u"z_sl_for_pom"))
        , code(r.requireColumn(u"usl_code_usl"))
        , file(r.requireColumn(u"Files_name_file"))
        , nZap(r.requireColumn(u"Pacient_n_zap"))
        , idcase(r.requireColumn(u"z_sl_idcase"))
    {
    }
    int id, dr, date1, ds1, rslt, uslOk, forPom, code, file, nZap, idcase;
};

CaseRow caseRow(const db::ResultSet& r, const CaseColumns& k, int i, bool withFindings)
{
    CaseRow c;
    c.id = r.value(i, k.id).toInteger();
    c.dr = dateOf(r.value(i, k.dr));
    c.date1 = dateOf(r.value(i, k.date1));
    c.ds1 = core::valueText(r.value(i, k.ds1)).trimmed();
    c.rslt = core::valueText(r.value(i, k.rslt));
    const core::Value& uslOk = r.value(i, k.uslOk);
    if (!uslOk.isNull())
        c.uslOk = uslOk.toInteger();
    const QString forPom = core::valueText(r.value(i, k.forPom));
    if (c.uslOk == 1)
        c.forPom = forPom;
    if (c.uslOk == 3)
        c.apType = forPom == QLatin1String("2") ? QStringLiteral("П") : QStringLiteral("О");
    c.age = ageOn(c.dr, c.date1);
    c.listable = listableService(r.value(i, k.code));
    if (withFindings)
        c.findingKey = findingKey(r.value(i, k.file), r.value(i, k.nZap), r.value(i, k.idcase));
    return c;
}

bool listed(const CaseRow& c, P104File file)
{
    if (!c.age || c.ds1.isEmpty())
        return false;
    const int age = *c.age;
    if (age >= 1 && age <= 17 && isDeath(c.rslt)) {
        return inRange(c.ds1, "A00", "A09.9") || inRange(c.ds1, "J00", "J99.9") ||
               (file == P104File::Monitoring ? inRange(c.ds1, "K35", "K38.9") : inRange(c.ds1, "K00", "K93.9"));
    }
    if (age >= 18) {
        return inRange(c.ds1, "I00", "I99.9") || inRange(c.ds1, "C00", "C97.9") || inRange(c.ds1, "D00", "D48.9") ||
               inRange(c.ds1, "G00", "G98.9") || inRange(c.ds1, "J00", "J99.9") || inRange(c.ds1, "K00", "K93.9");
    }
    return false;
}

int diseaseClass(const CaseRow& c)
{
    const QString& ds = c.ds1;
    if (inRange(ds, "K35", "K38.9") && c.age && *c.age < 18)
        return 7;
    if (inRange(ds, "I00", "I99.9"))
        return 1;
    if (inRange(ds, "C00", "D48.9"))
        return 2;
    if (inRange(ds, "G00", "G98.9"))
        return 3;
    if (inRange(ds, "J00", "J99.9"))
        return 4;
    if (inRange(ds, "K00", "K93.9"))
        return 5;
    if (inRange(ds, "A00", "A09.9"))
        return 6;
    return 0;
}

// Elements with empty values are left out; the text of each is escaped.
class OneLine {
public:
    void open(const char* name) { text_.append(QLatin1Char('<')).append(QLatin1String(name)).append(QLatin1Char('>')); }
    void close(const char* name)
    {
        text_.append(QLatin1String("</")).append(QLatin1String(name)).append(QLatin1Char('>'));
    }
    void element(const char* name, const QString& value)
    {
        if (value.isEmpty())
            return;
        open(name);
        if (value.contains(QLatin1Char('&')) || value.contains(QLatin1Char('<')) || value.contains(QLatin1Char('>')))
            text_ += core::xmlEscape(value);
        else
            text_ += value;
        close(name);
    }
    const QString& text() const { return text_; }

private:
    QString text_ = QString::fromLatin1(core::XmlLineWriter::kDeclaration);
};

QString isoDate(const QDate& d)
{
    return d.isValid() ? core::dateTextToIso(core::valueText(core::Value(d))) : QString();
}

// The statistics: per condition, form and type (one N_SV each, in that order, nulls first), per
// age group and disease class, the distinct cases that did not end in death and those that did.
void writeStatistics(OneLine& x, const std::vector<CaseRow>& rows)
{
    using Head = std::tuple<std::optional<qint64>, QString, QString>; // condition, form, type
    struct Counts {
        QSet<qint64> alive, dead;
    };
    std::map<Head, std::map<std::pair<int, int>, Counts>> groups;
    for (const CaseRow& c : rows) {
        const int vzst = c.age && *c.age < 18 ? 0 : c.age && *c.age <= 59 ? 1 : 2;
        Counts& n = groups[Head{c.uslOk, c.forPom, c.apType}][{vzst, diseaseClass(c)}];
        (isDeath(c.rslt) ? n.dead : n.alive).insert(c.id);
    }
    x.open("OB_SV");
    int nSv = 0;
    for (const auto& [head, byGroup] : groups) {
        x.open("IT_SV");
        x.element("N_SV", QString::number(++nSv));
        x.element("USL_OK", std::get<0>(head) ? QString::number(*std::get<0>(head)) : QString());
        x.element("FOR_POM", std::get<1>(head));
        x.element("AP_TYPE", std::get<2>(head));
        for (const auto& [key, counts] : byGroup) {
            x.open("VZS_IT");
            x.element("VZST", QString::number(key.first));
            x.element("OT_NAIM", QString::number(key.second));
            x.element("ZBL_IT", QString::number(counts.alive.size()));
            x.element("SMR_IT", QString::number(counts.dead.size()));
            x.close("VZS_IT");
        }
        x.close("IT_SV");
    }
    x.close("OB_SV");
}

} // namespace

P104Files::P104Files(db::Connection& connection)
    : connection_(connection)
    , today_([this] {
        // The header carries the server's date, as the document the server built did.
        const db::ResultSet r = connection_.queryNamed(QStringLiteral("p104_today"));
        return QDate::fromString(r.value(0, 0).toText().left(10), QStringLiteral("yyyy-MM-dd"));
    })
{
}

QString P104Files::fileName(P104File file, const QString& year, const QString& month)
{
    bool yearOk = false, monthOk = false;
    const int y = year.toInt(&yearOk);
    const int m = month.toInt(&monthOk);
    if (year.size() != 4 || !yearOk || y < 1000)
        throw core::Error(QStringLiteral("Год «%1» задан неверно: нужны четыре цифры").arg(year));
    if (month.size() != 2 || !monthOk || m < 1 || m > 12)
        throw core::Error(QStringLiteral("Месяц «%1» задан неверно: нужны две цифры, от 01 до 12").arg(month));
    const QString prefix = file == P104File::Monitoring ? QStringLiteral("MR79") : QStringLiteral("ER79");
    return prefix + year.mid(2, 2) + QStringLiteral("00") + month;
}

QString P104Files::document(P104File file, const QString& year, const QString& month) const
{
    const QString name = fileName(file, year, month);
    const db::Params period{{QStringLiteral("YEAR"), year.toInt()}, {QStringLiteral("MONTH"), month.toInt()}};
    const db::ResultSet r = connection_.queryNamed(QStringLiteral("p104_cases"), period, kTimeoutSeconds);
    std::vector<CaseRow> rows;
    rows.reserve(std::size_t(r.rowCount()));
    QSet<qint64> seen;
    const CaseColumns columns(r);
    for (int i = 0; i < r.rowCount(); ++i) {
        CaseRow c = caseRow(r, columns, i, file == P104File::Expertise);
        // One row per case: a case stands in the lists once, whatever its services.
        if (!seen.contains(c.id)) {
            seen.insert(c.id);
            rows.push_back(std::move(c));
        }
    }
    QHash<QString, QList<std::pair<QString, QString>>> findings; // key -> (problem, type), in load order
    if (file == P104File::Expertise) {
        const db::ResultSet f = connection_.queryNamed(QStringLiteral("p104_findings"), period, kTimeoutSeconds);
        for (int i = 0; i < f.rowCount(); ++i) {
            const QString problem = core::valueText(f.value(i, u"problem")).trimmed();
            if (problem.isEmpty())
                continue;
            findings[findingKey(f.value(i, u"name_file"), f.value(i, u"n_zap"), f.value(i, u"idcase"))].append(
                {problem, core::valueText(f.value(i, u"TYPE"))});
        }
    }

    OneLine x;
    x.open("MR_OB");
    x.open("ZGLV");
    x.element("VERSION", QStringLiteral("3.0"));
    x.element("DATA", isoDate(today_()));
    x.element("FILENAME", name);
    x.close("ZGLV");
    x.open("SVD");
    x.element("CODE", year + month);
    x.element("YEAR", year);
    x.element("MONTH", month);
    x.close("SVD");
    if (file == P104File::Monitoring)
        writeStatistics(x, rows);
    x.open("PODR");
    int n = 0;
    for (const CaseRow& c : rows) {
        if (!c.listable || !listed(c, file))
            continue;
        x.open("ZAP");
        x.element("N_ZAP", QString::number(++n));
        x.open("PACIENT");
        x.element("DR", isoDate(c.dr));
        x.close("PACIENT");
        x.open("SLUCH");
        x.element("DATE_1", isoDate(c.date1));
        x.element("DS1", c.ds1);
        x.element("RSLT", c.rslt);
        x.element("FOR_POM", c.forPom);
        x.element("AP_TYPE", c.apType);
        x.close("SLUCH");
        if (file == P104File::Expertise) {
            const auto found = findings.constFind(c.findingKey);
            if (found == findings.cend()) {
                x.element("NO_EKMP", QStringLiteral("1"));
            } else {
                for (const auto& [problem, type] : *found) {
                    x.open("EKMP");
                    x.element("PROBLEM", problem == QLatin1String("1") ? QString() : problem);
                    x.element("TYPE", type);
                    x.element("NO_PROBLEM", problem == QLatin1String("1") ? QStringLiteral("1") : QString());
                    x.close("EKMP");
                }
            }
        }
        x.close("ZAP");
    }
    x.close("PODR");
    x.close("MR_OB");
    return x.text();
}

QString P104Files::write(P104File file, const QString& year, const QString& month, const QString& folder) const
{
    const QString name = fileName(file, year, month);
    const QString text = document(file, year, month);
    return writeReturnFile(folder, name + QStringLiteral(".xml"), returnFileBytes({text}));
}

bool P104Files::command(P104File file, const QString& year, const QString& month, core::Prompter& prompter,
                        core::IniFile& ini) const
{
    fileName(file, year, month); // a period that cannot name a file is refused before the folder is asked
    const auto folder = chooseExportFolder(prompter, ini);
    if (!folder)
        return false;
    write(file, year, month, *folder);
    prompter.inform(QStringLiteral("Завершено"));
    return true;
}

} // namespace monitoring
