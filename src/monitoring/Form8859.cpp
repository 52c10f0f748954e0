#include "monitoring/Form8859.h"

#include "core/Prompter.h"
#include "core/ValueText.h"
#include "db/Connection.h"
#include "monitoring/PopulationReturns.h"
#include "monitoring/ReturnXml.h"

#include <QHash>
#include <QSet>
#include <map>
#include <tuple>

namespace monitoring {

namespace {

constexpr int kTimeoutSeconds = 1800;

QDate dateOf(const core::Value& v)
{
    return v.isNull() ? QDate() : v.toDateTime().date();
}

QString text(const core::Value& v)
{
    return core::valueText(v);
}

// The writer of the returns for a value the program made: nine spaces in, left out when empty.
void writer(ReturnDocument& doc, QStringView tag, const QString& value)
{
    if (!value.isEmpty())
        doc.element(tag, value, 9);
}

db::Params monthBounds(const Period& p)
{
    const QDate first(p.year.toInt(), p.month.toInt(), 1);
    return {{QStringLiteral("FIRST"), first}, {QStringLiteral("LAST"), first.addMonths(1).addDays(-1)}};
}

class WorkTable {
public:
    WorkTable(db::Connection& c, const Period& p) : c_(c)
    {
        c_.execNamed(QStringLiteral("f8859_fc_create"), {}, kTimeoutSeconds);
        c_.execNamed(QStringLiteral("f8859_fc_fill"), {{QStringLiteral("PERIOD"), p.text()}}, kTimeoutSeconds);
    }
    ~WorkTable()
    {
        try {
            c_.execNamed(QStringLiteral("f8859_fc_drop"), {}, kTimeoutSeconds);
        } catch (...) { // the connection's own table goes with it anyway
        }
    }
    WorkTable(const WorkTable&) = delete;
    WorkTable& operator=(const WorkTable&) = delete;

private:
    db::Connection& c_;
};

// The FC and FE counts of one doctor and group.
struct DoctorGroup {
    QString lpu, snils;
    GroupCounts counts;
};

void count(GroupCounts& c, const core::Value& w, int age)
{
    const qint64 sex = w.isNull() ? 0 : w.toInteger();
    if (sex == 2 && age >= 18)
        ++(age <= 54 ? c.z1 : c.z2);
    else if (sex == 1 && age >= 18)
        ++(age <= 59 ? c.m1 : c.m2);
}

QString doctorKey(const QString& lpu, const QString& snils)
{
    return lpu + QChar(0x1F) + snils;
}

// The FC or FE rows by doctor: counts by doctor and group in their order (FC counts only rows
// with a whole unified policy number), and each doctor's cases, each once.
struct ByDoctor {
    const db::ResultSet& rows;
    bool fc;
    int cLpu, cSnils, cW, cDr, cD1;
    std::map<std::tuple<QString, QString, int>, GroupCounts> counts;
    QHash<QString, QList<int>> casesOf;

    ByDoctor(const db::ResultSet& r, bool isFc)
        : rows(r)
        , fc(isFc)
        , cLpu(r.requireColumn(u"MO_SV_V"))
        , cSnils(r.requireColumn(u"SNILS_V"))
        , cW(r.requireColumn(u"W"))
        , cDr(r.requireColumn(u"DR"))
        , cD1(r.requireColumn(u"DATE_1"))
    {
        QSet<QString> seen;
        for (int i = 0; i < rows.rowCount(); ++i)
            add(i, seen);
    }
    int groupOf(int i) const
    {
        if (!fc)
            return int(rows.value(i, u"C_POKL").toInteger());
        if (rows.value(i, u"USL_OK").toInteger() == 4)
            return 2;
        const int g = GospReturn::diagnosisGroup(text(rows.value(i, u"DS1")));
        return g == 0 ? 10 : g;
    }
    void add(int i, QSet<QString>& seen)
    {
        const QString lpu = text(rows.value(i, cLpu)), snils = text(rows.value(i, cSnils));
        const int age = ageOn(dateOf(rows.value(i, cDr)), dateOf(rows.value(i, cD1)));
        if (!fc || text(rows.value(i, u"ENP")).size() == 16) {
            GroupCounts& c = counts[{lpu, snils, groupOf(i)}];
            c.group = groupOf(i);
            count(c, rows.value(i, cW), age);
        }
        const QString tail = fc ? text(rows.value(i, u"USL_OK")) + QLatin1Char('|') + text(rows.value(i, u"VIDPOM")) +
                                      QLatin1Char('|') + text(rows.value(i, u"DS1"))
                                : QString::number(groupOf(i));
        const QString caseKey = doctorKey(lpu, snils) + QLatin1Char('|') + text(rows.value(i, cW)) + QLatin1Char('|') +
                                QString::number(age) + QLatin1Char('|') + text(rows.value(i, u"IDCASE")) +
                                QLatin1Char('|') + tail;
        if (!seen.contains(caseKey)) {
            seen.insert(caseKey);
            casesOf[doctorKey(lpu, snils)].append(i);
        }
    }
};

// One case of a doctor's list.
void writeCase(ReturnDocument& doc, const ByDoctor& by, int i, int number)
{
    doc.open(u"ZAP");
    doc.element(u"N_ZAP", QString::number(number));
    doc.open(u"PACIENT");
    doc.toxml(by.rows, i, ValueKind::Text, QStringLiteral("W"));
    writer(doc, u"VZST", QString::number(ageOn(dateOf(by.rows.value(i, by.cDr)), dateOf(by.rows.value(i, by.cD1)))));
    doc.toxml(by.rows, i, ValueKind::Text, QStringLiteral("MO_SV_V"));
    doc.toxml(by.rows, i, ValueKind::Text, QStringLiteral("SNILS_V"));
    doc.close(u"PACIENT");
    doc.open(u"SLUCH");
    doc.toxml(by.rows, i, ValueKind::Text, QStringLiteral("IDCASE"));
    if (by.fc) {
        const int uslOk = int(by.rows.value(i, u"USL_OK").toInteger());
        doc.toxml(by.rows, i, ValueKind::Text, QStringLiteral("USL_OK"));
        writer(doc, u"VIDPOM", Form8859Return::fcVidpom(uslOk, text(by.rows.value(i, u"VIDPOM"))));
        doc.toxml(by.rows, i, ValueKind::Text, QStringLiteral("DS1"));
    } else {
        writer(doc, u"DISP", by.groupOf(i) == 5 ? QStringLiteral("ОПВ") : QStringLiteral("ДВ1"));
        writer(doc, u"P_OTK", QStringLiteral("0"));
    }
    doc.close(u"SLUCH");
    doc.close(u"ZAP");
}

} // namespace

QString Form8859Return::code() const
{
    switch (section_) {
    case Section8859::FA: return QStringLiteral("8859-fa");
    case Section8859::FC: return QStringLiteral("8859-fc");
    case Section8859::FE: return QStringLiteral("8859-fe");
    }
    return {};
}

QString Form8859Return::prefix() const
{
    switch (section_) {
    case Section8859::FA: return QStringLiteral("FA79");
    case Section8859::FC: return QStringLiteral("FC79");
    case Section8859::FE: return QStringLiteral("FE79");
    }
    return {};
}

QStringList Form8859Return::periods(db::Connection& connection) const
{
    const db::ResultSet r = connection.queryNamed(QStringLiteral("population_periods"), {}, 180);
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i)
        out.append(returnText(r.value(i, 0)));
    return out;
}

QString Form8859Return::fcVidpom(int uslOk, const QString& v)
{
    if (uslOk == 4)
        return v == QLatin1String("2") || v == QLatin1String("21") || v == QLatin1String("22") ? v
                                                                                               : QStringLiteral("2");
    return v == QLatin1String("3") || v == QLatin1String("31") || v == QLatin1String("32") ? v : QStringLiteral("3");
}

QList<Form8859Return::Attached> Form8859Return::attached(db::Connection& connection, const Period& period)
{
    requirePopulationRegister(connection);
    const db::ResultSet r = connection.queryNamed(QStringLiteral("f8859_fa_counts"), monthBounds(period),
                                                  kTimeoutSeconds);
    QList<Attached> out;
    for (int i = 0; i < r.rowCount(); ++i) {
        const QString lpu = text(r.value(i, 0)), snils = text(r.value(i, 1));
        if (out.isEmpty() || out.last().lpu != lpu || out.last().snils != snils)
            out.append({lpu, snils});
        Attached& a = out.last();
        const qint64 w = r.value(i, 2).isNull() ? 0 : r.value(i, 2).toInteger();
        const int age = int(r.value(i, 3).toInteger()), deathAge = int(r.value(i, 4).toInteger());
        const int n = int(r.value(i, 5).toInteger());
        a.persons += n;
        if (deathAge < 0) {
            const int band = qMin((age - 18) / 5, 15);
            if (w == 2)
                a.women[band] += n;
            else if (w == 1)
                a.men[band] += n;
        } else if (w == 2) {
            (deathAge <= 54 ? a.smrZ1 : a.smrZ2) += n;
        } else if (w == 1) {
            (deathAge <= 59 ? a.smrM1 : a.smrM2) += n;
        }
    }
    return out;
}

QByteArray Form8859Return::fa(db::Connection& connection, const JournalRow& row, const QString& exportDate) const
{
    const QList<Attached> doctors = attached(connection, row.period());
    const db::ResultSet deaths = connection.queryNamed(QStringLiteral("f8859_fa_deaths"), monthBounds(row.period()),
                                                       kTimeoutSeconds);
    const int dLpu = deaths.requireColumn(u"MO_SV_V"), dSnils = deaths.requireColumn(u"SNILS_V");
    QHash<QString, QList<int>> deathsOf;
    for (int i = 0; i < deaths.rowCount(); ++i)
        deathsOf[doctorKey(text(deaths.value(i, dLpu)), text(deaths.value(i, dSnils)))].append(i);

    ReturnDocument doc;
    openSvedPrGs(doc, row, exportDate);
    int counter = 1;
    for (qsizetype d = 0; d < doctors.size(); ++d) {
        const Attached& a = doctors[d];
        doc.open(u"SV_PR_GS");
        doc.open(u"OBSV");
        writer(doc, u"N_ZAP", QString::number(d + 1));
        writer(doc, u"MO_SV_V", a.lpu);
        writer(doc, u"SNILS_V", a.snils);
        doc.open(u"PRIT_IT");
        writer(doc, u"PRIT_VSI", QString::number(a.living()));
        for (const auto& [letter, bands] : {std::pair{u'Z', &a.women}, std::pair{u'M', &a.men}}) {
            for (int b = 0; b < 16; ++b)
                writer(doc, QStringLiteral("PRIT_%1%2").arg(QChar(letter)).arg(18 + 5 * b),
                       QString::number((*bands)[b]));
        }
        doc.close(u"PRIT_IT");
        doc.open(u"SMR_IT");
        writer(doc, u"SMR_VSI", QString::number(a.deaths()));
        writer(doc, u"SMR_Z1", QString::number(a.smrZ1));
        writer(doc, u"SMR_Z2", QString::number(a.smrZ2));
        writer(doc, u"SMR_M1", QString::number(a.smrM1));
        writer(doc, u"SMR_M2", QString::number(a.smrM2));
        doc.close(u"SMR_IT");
        doc.close(u"OBSV");
        if (a.deaths() != 0) {
            doc.open(u"SMR");
            for (const int i : deathsOf.value(doctorKey(a.lpu, a.snils))) {
                doc.open(u"ZAP");
                doc.element(u"N_ZAP", QString::number(counter++));
                doc.toxml(deaths, i, ValueKind::Text, QStringLiteral("W"));
                writer(doc, u"VZST",
                       QString::number(ageOn(dateOf(deaths.value(i, u"DR")), dateOf(deaths.value(i, u"D_DATE")))));
                doc.toxml(deaths, i, ValueKind::Date, QStringLiteral("D_DATE"));
                doc.toxml(deaths, i, ValueKind::Text, QStringLiteral("MO_SV_V"));
                doc.toxml(deaths, i, ValueKind::Text, QStringLiteral("SNILS_V"));
                doc.close(u"ZAP");
            }
            doc.close(u"SMR");
        }
        doc.close(u"SV_PR_GS");
    }
    doc.close(u"SVED_PR_GS");
    return doc.bytes();
}

QByteArray Form8859Return::byDoctor(db::Connection& connection, const JournalRow& row, const QString& exportDate) const
{
    const bool fc = section_ == Section8859::FC;
    requirePopulationRegister(connection);
    db::ResultSet rows;
    if (fc) {
        const WorkTable work(connection, row.period());
        rows = connection.queryNamed(QStringLiteral("f8859_fc_rows"), {}, kTimeoutSeconds);
    } else {
        rows = connection.queryNamed(QStringLiteral("f8859_fe_cases"),
                                     {{QStringLiteral("PERIOD"), row.period().text()}}, kTimeoutSeconds);
    }
    const ByDoctor by(rows, fc);
    const auto& counts = by.counts;
    const auto& casesOf = by.casesOf;

    ReturnDocument doc;
    openSvedPrGs(doc, row, exportDate);
    int counter = 1, number = 0;
    for (auto it = counts.begin(); it != counts.end();) {
        const QString lpu = std::get<0>(it->first), snils = std::get<1>(it->first);
        doc.open(u"SV_PR_GS");
        doc.open(u"OBSV");
        writer(doc, u"N_ZAP", QString::number(number + 1));
        writer(doc, u"MO_SV_V", lpu);
        writer(doc, u"SNILS_V", snils);
        int last = 0;
        for (; it != counts.end() && std::get<0>(it->first) == lpu && std::get<1>(it->first) == snils; ++it) {
            const GroupCounts& c = it->second;
            ++number;
            doc.open(u"SVEL_PO_P");
            writer(doc, u"C_POKL", QString::number(c.group));
            writer(doc, u"P_VS", QString::number(c.total()));
            writer(doc, u"P_Z1", QString::number(c.z1));
            writer(doc, u"P_Z2", QString::number(c.z2));
            writer(doc, u"P_M1", QString::number(c.m1));
            writer(doc, u"P_M2", QString::number(c.m2));
            doc.close(u"SVEL_PO_P");
            last = c.total();
        }
        doc.close(u"OBSV");
        if (last != 0) {
            doc.open(u"PDRSV");
            for (const int i : casesOf.value(doctorKey(lpu, snils))) {
                writeCase(doc, by, i, counter++);
            }
            doc.close(u"PDRSV");
        }
        doc.close(u"SV_PR_GS");
    }
    doc.close(u"SVED_PR_GS");
    return doc.bytes();
}

QByteArray Form8859Return::document(db::Connection& connection, const JournalRow& row, const QString& exportDate,
                                    core::Progress& progress) const
{
    progress.begin(QStringLiteral("8859/91/и: %1").arg(row.fileName), 1);
    QByteArray bytes = section_ == Section8859::FA ? fa(connection, row, exportDate)
                                                   : byDoctor(connection, row, exportDate);
    progress.advance(1);
    progress.end();
    return bytes;
}

} // namespace monitoring
