#include "monitoring/PopulationReturns.h"

#include "core/Error.h"
#include "core/Prompter.h"
#include "core/ValueText.h"
#include "db/Connection.h"
#include "monitoring/ReturnXml.h"

#include <functional>
#include <map>

namespace monitoring {

namespace {

constexpr int kTimeoutSeconds = 1800;
constexpr int kJournalTimeoutSeconds = 180;

QDate dateOf(const core::Value& v)
{
    return v.isNull() ? QDate() : v.toDateTime().date();
}

QStringList periodList(db::Connection& connection)
{
    const db::ResultSet r = connection.queryNamed(QStringLiteral("population_periods"), {}, kJournalTimeoutSeconds);
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i)
        out.append(returnText(r.value(i, 0)));
    return out;
}

db::ResultSet casesOf(db::Connection& connection, const QString& statement, const Period& period)
{
    requirePopulationRegister(connection);
    return connection.queryNamed(statement, {{QStringLiteral("PERIOD"), period.text()}}, kTimeoutSeconds);
}

// Counts of the rows by the group each row falls in.
template <typename GroupOf>
QList<GroupCounts> countRows(const db::ResultSet& cases, GroupOf groupOf)
{
    std::map<int, GroupCounts> byGroup;
    const int w = cases.requireColumn(u"W"), dr = cases.requireColumn(u"DR"), d1 = cases.requireColumn(u"DATE_1");
    for (int i = 0; i < cases.rowCount(); ++i) {
        const int group = groupOf(i);
        GroupCounts& c = byGroup[group];
        c.group = group;
        const int age = ageOn(dateOf(cases.value(i, dr)), dateOf(cases.value(i, d1)));
        const qint64 sex = cases.value(i, w).isNull() ? 0 : cases.value(i, w).toInteger();
        if (sex == 2 && age >= 18)
            ++(age <= 54 ? c.z1 : c.z2);
        else if (sex == 1 && age >= 18)
            ++(age <= 59 ? c.m1 : c.m2);
    }
    QList<GroupCounts> out;
    for (const auto& [group, c] : byGroup)
        out.append(c);
    return out;
}

// The head, the counts and the opening of the case list, as both returns write them.
void head(ReturnDocument& doc, const JournalRow& row, const QString& exportDate, const QString& section,
          const QString& countElement, const QList<GroupCounts>& counts)
{
    openSvedPrGs(doc, row, exportDate);
    doc.open(section);
    doc.open(u"OBSV");
    for (const GroupCounts& c : counts) {
        doc.open(countElement, 5);
        doc.element(u"C_POKL", QString::number(c.group), 9);
        doc.element(u"IT_R", QString::number(c.total()), 9);
        doc.element(u"Z1", QString::number(c.z1), 9);
        doc.element(u"Z2", QString::number(c.z2), 9);
        doc.element(u"M1", QString::number(c.m1), 9);
        doc.element(u"M2", QString::number(c.m2), 9);
        doc.close(countElement);
    }
    doc.close(u"OBSV");
    doc.open(u"PDRSV");
}

void patient(ReturnDocument& doc, const db::ResultSet& cases, int i, int number)
{
    doc.open(u"ZAP");
    doc.element(u"N_ZAP", QString::number(number), 9);
    doc.open(u"PACIENT");
    doc.toxml(cases, i, ValueKind::Text, QStringLiteral("ENP"));
    doc.toxml(cases, i, ValueKind::Text, QStringLiteral("W"));
    doc.toxml(cases, i, ValueKind::Date, QStringLiteral("DR"));
    doc.close(u"PACIENT");
    doc.open(u"SLUCH");
}

void tail(ReturnDocument& doc, const QString& section)
{
    doc.close(u"PDRSV");
    doc.close(section);
    doc.close(u"SVED_PR_GS");
}

// The whole document of either return: the head with its counts, one ZAP per case with the
// patient and the kind's own case elements, the tail.
QByteArray populationDocument(const db::ResultSet& rs, const JournalRow& row, const QString& exportDate,
                              const QString& section, const QString& countElement, const QList<GroupCounts>& counts,
                              const std::function<void(ReturnDocument&, int)>& caseElements)
{
    ReturnDocument doc;
    head(doc, row, exportDate, section, countElement, counts);
    for (int i = 0; i < rs.rowCount(); ++i) {
        patient(doc, rs, i, i + 1);
        caseElements(doc, i);
        doc.close(u"SLUCH");
        doc.close(u"ZAP");
    }
    tail(doc, section);
    return doc.bytes();
}

} // namespace

void openSvedPrGs(ReturnDocument& doc, const JournalRow& row, const QString& exportDate)
{
    doc.open(u"SVED_PR_GS");
    doc.open(u"ZGLV");
    doc.element(u"VERSION", u"1.0");
    doc.element(u"DATA", exportDate);
    doc.element(u"FILENAME", row.fileName);
    doc.element(u"FIRSTNAME", QString());
    doc.close(u"ZGLV");
    doc.open(u"SVD");
    doc.element(u"CODE", QString::number(row.id));
    doc.element(u"YEAR", row.year);
    doc.element(u"MONTH", row.month);
    doc.close(u"SVD");
}

int ageOn(QDate birth, QDate day)
{
    if (!birth.isValid() || !day.isValid())
        return -1;
    int age = day.year() - birth.year();
    if (day.month() < birth.month() || (day.month() == birth.month() && day.day() < birth.day()))
        --age;
    return age;
}

void requirePopulationRegister(db::Connection& connection)
{
    const db::ResultSet r = connection.queryNamed(QStringLiteral("population_srz3_present"));
    if (r.isEmpty() || r.value(0, 0).toInteger() == 0)
        throw core::Error(QStringLiteral("База данных регистра застрахованных srz3 недоступна: без неё не найти "
                                         "единые номера полисов. Подключите базу srz3 и повторите выгрузку"));
}

QStringList DispReturn::periods(db::Connection& connection) const
{
    return periodList(connection);
}

db::ResultSet DispReturn::cases(db::Connection& connection, const Period& period)
{
    return casesOf(connection, QStringLiteral("disp_cases"), period);
}

QList<GroupCounts> DispReturn::counts(const db::ResultSet& cases)
{
    const int group = cases.requireColumn(u"C_POKL");
    return countRows(cases, [&](int i) { return int(cases.value(i, group).toInteger()); });
}

QByteArray DispReturn::document(db::Connection& connection, const JournalRow& row, const QString& exportDate,
                                core::Progress& progress) const
{
    progress.begin(QStringLiteral("Диспансеризация: %1").arg(row.fileName), 2);
    const db::ResultSet rs = cases(connection, row.period());
    progress.advance(1);
    const int group = rs.requireColumn(u"C_POKL");
    QByteArray bytes = populationDocument(rs, row, exportDate, QStringLiteral("SV_PR_GT"), QStringLiteral("GT_POKL"),
                                          counts(rs), [&](ReturnDocument& doc, int i) {
                                              doc.toxml(rs, i, ValueKind::Text, QStringLiteral("IDCASE"));
                                              doc.element(u"DISP",
                                                          rs.value(i, group).toInteger() == 5 ? u"ОПВ" : u"ДВ1", 9);
                                              doc.toxml(rs, i, ValueKind::Date, QStringLiteral("DATE_1"));
                                              doc.toxml(rs, i, ValueKind::Date, QStringLiteral("DATE_2"));
                                              doc.toxml(rs, i, ValueKind::Text, QStringLiteral("P_OTK"));
                                          });
    progress.advance(2);
    progress.end();
    return bytes;
}

QStringList GospReturn::periods(db::Connection& connection) const
{
    return periodList(connection);
}

db::ResultSet GospReturn::cases(db::Connection& connection, const Period& period)
{
    return casesOf(connection, QStringLiteral("gosp_cases"), period);
}

int GospReturn::diagnosisGroup(const QString& ds)
{
    const auto in = [&ds](const char* from, const char* to) {
        return ds >= QLatin1String(from) && ds <= QLatin1String(to);
    };
    if (in("I10", "I15.9"))
        return 6;
    if (in("I60.0", "I64.9"))
        return 7;
    if (ds == QLatin1String("I20.0"))
        return 8;
    if (in("I21.0", "I21.9"))
        return 9;
    if (in("I22.0", "I22.9"))
        return 10;
    return 0;
}

QString GospReturn::vidpom(const QString& v)
{
    return v == QLatin1String("3") || v == QLatin1String("31") || v == QLatin1String("32") ? v : QStringLiteral("3");
}

QList<GroupCounts> GospReturn::counts(const db::ResultSet& cases)
{
    const int ds = cases.requireColumn(u"DS1");
    return countRows(cases, [&](int i) {
        const int g = diagnosisGroup(core::valueText(cases.value(i, ds)));
        return g == 0 ? 10 : g;
    });
}

QByteArray GospReturn::document(db::Connection& connection, const JournalRow& row, const QString& exportDate,
                                core::Progress& progress) const
{
    progress.begin(QStringLiteral("Госпитализации: %1").arg(row.fileName), 2);
    const db::ResultSet rs = cases(connection, row.period());
    progress.advance(1);
    const int vidpomColumn = rs.requireColumn(u"VIDPOM");
    QByteArray bytes = populationDocument(rs, row, exportDate, QStringLiteral("SV_PR_GV"), QStringLiteral("GV_POKL"),
                                          counts(rs), [&](ReturnDocument& doc, int i) {
                                              doc.toxml(rs, i, ValueKind::Text, QStringLiteral("IDCASE"));
                                              doc.toxml(rs, i, ValueKind::Text, QStringLiteral("USL_OK"));
                                              doc.element(u"VIDPOM", vidpom(core::valueText(rs.value(i, vidpomColumn))),
                                                          9);
                                              doc.toxml(rs, i, ValueKind::Date, QStringLiteral("DATE_1"));
                                              doc.toxml(rs, i, ValueKind::Date, QStringLiteral("DATE_2"));
                                              doc.toxml(rs, i, ValueKind::Text, QStringLiteral("DS1"));
                                          });
    progress.advance(2);
    progress.end();
    return bytes;
}

} // namespace monitoring
