#include "monitoring/Monitor15.h"

#include "core/Prompter.h"
#include "db/Connection.h"
#include "monitoring/ReturnXml.h"

namespace monitoring {

namespace {

constexpr int kTimeoutSeconds = 180;

QString text(const db::ResultSet& r, int row, const char16_t* column)
{
    return returnText(r.value(row, QStringView(column)));
}

void writeProfile(ReturnDocument& doc, const db::ResultSet& r, int row, const core::Value& count)
{
    doc.open(QStringLiteral("PR_SV"), 5);
    doc.value(QStringLiteral("PROFIL_MP"), r.value(row, u"profil"), 7);
    doc.value(QStringLiteral("R_KOL"), count, 7);
    doc.value(QStringLiteral("R_S_KOL"), r.value(row, u"R_S_KOL"), 7, ValueKind::Decimal);
    doc.value(QStringLiteral("R_KOL_M"), r.value(row, u"R_KOL_M"), 7);
    doc.value(QStringLiteral("R_S_KOL_M"), r.value(row, u"R_S_KOL_M"), 7, ValueKind::Decimal);
    doc.close(QStringLiteral("PR_SV"), 5);
}

// The case list's columns, found once: the list has a line per value of tens of thousands of cases.
struct CaseColumns {
    explicit CaseColumns(const db::ResultSet& r)
        : smoOk(r.requireColumn(u"SMO_OK"))
        , w(r.requireColumn(u"W"))
        , vzst(r.requireColumn(u"VZST"))
        , idcase(r.requireColumn(u"idcase"))
        , uslOk(r.requireColumn(u"usl_ok"))
        , vidpom(r.requireColumn(u"VIDPOM"))
        , forPom(r.requireColumn(u"FOR_POM"))
        , optional{r.requireColumn(u"PCEL"), r.requireColumn(u"VID_HMP"), r.requireColumn(u"METOD_HMP")}
        , lpu(r.requireColumn(u"lpu"))
        , profil(r.requireColumn(u"profil"))
        , dateI(r.requireColumn(u"DATE_I"))
        , sum(r.requireColumn(u"sum"))
    {
    }
    int smoOk, w, vzst, idcase, uslOk, vidpom, forPom;
    int optional[3];
    int lpu, profil, dateI, sum;
};

void writeCase(ReturnDocument& doc, const db::ResultSet& r, const CaseColumns& c, int row)
{
    static const QString optionalTags[3] = {QStringLiteral("PCEL"), QStringLiteral("VID_HMP"),
                                            QStringLiteral("METOD_HMP")};
    doc.open(u"ZAP", 1);
    doc.element(u"N_ZAP", QString::number(row + 1), 3);
    doc.open(u"PACIENT", 3);
    doc.value(u"SMO_OK", r.value(row, c.smoOk), 5);
    doc.value(u"W", r.value(row, c.w), 5);
    doc.value(u"VZST", r.value(row, c.vzst), 5);
    doc.close(u"PACIENT", 3);
    doc.open(u"SLUCH", 3);
    doc.value(u"IDCASE", r.value(row, c.idcase), 5);
    doc.value(u"USL_OK", r.value(row, c.uslOk), 5);
    doc.value(u"VIDPOM", r.value(row, c.vidpom), 5);
    doc.value(u"FOR_POM", r.value(row, c.forPom), 5);
    for (int i = 0; i < 3; ++i) {
        const QString value = returnText(r.value(row, c.optional[i]));
        if (!value.isEmpty())
            doc.element(optionalTags[i], value, 5);
    }
    doc.value(u"LPU", r.value(row, c.lpu), 5);
    doc.value(u"PROFIL", r.value(row, c.profil), 5);
    doc.value(u"DATE_I", r.value(row, c.dateI), 5);
    doc.value(u"SUM", r.value(row, c.sum), 5, ValueKind::Decimal);
    doc.close(u"SLUCH", 3);
    doc.close(u"ZAP", 1);
}

} // namespace

QStringList Monitor15::periods(db::Connection& connection) const
{
    const db::ResultSet r = connection.queryNamed(QStringLiteral("monitor15_periods"), {}, 30);
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i)
        out.append(returnText(r.value(i, 0)));
    return out;
}

void Monitor15::formed(db::Connection& connection, const JournalRow& row) const
{
    // Cases an earlier row of the period had marked move to the new one.
    connection.execNamed(QStringLiteral("monitor15_mark"),
                         {{QStringLiteral("ID"), row.id}, {QStringLiteral("PERIOD"), row.period().text()}},
                         kTimeoutSeconds);
}

void Monitor15::deleted(db::Connection& connection, qint64 id) const
{
    connection.execNamed(QStringLiteral("monitor15_unmark"), {{QStringLiteral("ID"), id}}, kTimeoutSeconds);
}

db::ResultSet Monitor15::profiles(db::Connection& connection, const Period& period)
{
    return connection.queryNamed(QStringLiteral("monitor15_profil"), {{QStringLiteral("PERIOD"), period.text()}},
                                 kTimeoutSeconds);
}

void Monitor15::writeVolumes(const db::ResultSet& r, ReturnDocument& doc)
{
    int organisations = 0;
    QString lpu, openGroup; // the open IT_SV's OT_NAIM; empty when none is open
    const auto closeGroup = [&] {
        if (!openGroup.isEmpty())
            doc.close(QStringLiteral("IT_SV"), 3);
        openGroup.clear();
    };
    for (int row = 0; row < r.rowCount(); ++row) {
        const QString rowLpu = text(r, row, u"lpu"), group = text(r, row, u"OT_NAIM");
        if (row == 0 || rowLpu != lpu) {
            closeGroup();
            if (row > 0)
                doc.close(QStringLiteral("OB_SV"), 1);
            lpu = rowLpu;
            doc.open(QStringLiteral("OB_SV"), 1);
            doc.element(QStringLiteral("N_SV"), QString::number(++organisations), 3);
            doc.element(QStringLiteral("MO_SV"), lpu, 3);
        }
        if (openGroup.isEmpty() || openGroup != group) {
            closeGroup();
            doc.open(QStringLiteral("IT_SV"), 3);
            doc.element(QStringLiteral("OT_NAIM"), group, 5);
            openGroup = group;
        }
        writeProfile(doc, r, row, r.value(row, u"R_KOL"));
        if (group == QLatin1String("8")) {
            // Each inpatient profile is followed by the same profile counted in cases.
            closeGroup();
            doc.open(QStringLiteral("IT_SV"), 3);
            doc.element(QStringLiteral("OT_NAIM"), QStringLiteral("9"), 5);
            writeProfile(doc, r, row, r.value(row, u"R_KOL_9"));
            doc.close(QStringLiteral("IT_SV"), 3);
        }
    }
    if (r.rowCount() > 0) {
        closeGroup();
        doc.close(QStringLiteral("OB_SV"), 1);
    }
}

QByteArray Monitor15::document(db::Connection& connection, const JournalRow& row, const QString& exportDate,
                               core::Progress& progress) const
{
    progress.begin(QStringLiteral("Мониторинг №15: %1").arg(row.fileName), 2);
    ReturnDocument doc;
    doc.open(QStringLiteral("ISP_OB"));
    doc.open(QStringLiteral("ZGLV"), 1);
    doc.element(QStringLiteral("VERSION"), QStringLiteral("1.0"), 3);
    doc.element(QStringLiteral("DATA"), exportDate, 3);
    doc.element(QStringLiteral("FILENAME"), row.fileName, 3);
    doc.element(QStringLiteral("FIRSTNAME"), QString(), 3);
    doc.close(QStringLiteral("ZGLV"), 1);
    doc.open(QStringLiteral("SVD"), 1);
    doc.element(QStringLiteral("CODE"), QString::number(row.id), 3);
    doc.element(QStringLiteral("YEAR"), row.year, 3);
    doc.element(QStringLiteral("MONTH"), row.month, 3);
    doc.element(QStringLiteral("OBLM"), QStringLiteral("1"), 3);
    doc.close(QStringLiteral("SVD"), 1);

    writeVolumes(profiles(connection, row.period()), doc);
    progress.advance(1);
    if (progress.cancelled())
        return {};

    const db::ResultSet cases = connection.queryNamed(QStringLiteral("monitor15_cases"),
                                                      {{QStringLiteral("ID"), row.id}}, kTimeoutSeconds);
    const CaseColumns columns(cases);
    for (int i = 0; i < cases.rowCount(); ++i)
        writeCase(doc, cases, columns, i);
    doc.close(QStringLiteral("ISP_OB"));
    progress.advance(2);
    progress.end();
    return doc.bytes();
}

} // namespace monitoring
