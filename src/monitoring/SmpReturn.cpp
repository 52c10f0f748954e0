#include "monitoring/SmpReturn.h"

#include "core/Prompter.h"
#include "db/Connection.h"
#include "monitoring/ReturnXml.h"

namespace monitoring {

namespace {

constexpr int kTimeoutSeconds = 1800;

// One element per column, named as the column, written even when empty.
void columns(ReturnDocument& doc, const db::ResultSet& r, int row, int first, int last, int indent)
{
    for (int c = first; c <= last; ++c)
        doc.value(r.columns()[c].name, r.value(row, c), indent);
}

bool samePair(const db::ResultSet& pairs, int p, const db::ResultSet& calls, int c)
{
    return pairs.value(p, u"MO_SV_V") == calls.value(c, u"MO_SV_V") &&
           pairs.value(p, u"SNILS_V") == calls.value(c, u"SNILS_V");
}

} // namespace

QStringList SmpReturn::periods(db::Connection& connection) const
{
    const db::ResultSet r = connection.queryNamed(QStringLiteral("smp_periods"), {}, 180);
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i)
        out.append(returnText(r.value(i, 0)));
    return out;
}

void SmpReturn::buildWorkTable(db::Connection& connection, const Period& period)
{
    connection.execNamed(QStringLiteral("smp_create"), {}, kTimeoutSeconds);
    connection.execNamed(QStringLiteral("smp_fill"), {{QStringLiteral("PERIOD"), period.text()}}, kTimeoutSeconds);
    connection.execNamed(QStringLiteral("smp_index"), {}, kTimeoutSeconds);
}

db::ResultSet SmpReturn::pairs(db::Connection& connection)
{
    return connection.queryNamed(QStringLiteral("smp_obsv"), {}, kTimeoutSeconds);
}

db::ResultSet SmpReturn::calls(db::Connection& connection)
{
    return connection.queryNamed(QStringLiteral("smp_calls"), {}, kTimeoutSeconds);
}

void SmpReturn::dropWorkTable(db::Connection& connection)
{
    connection.execNamed(QStringLiteral("smp_drop"), {}, kTimeoutSeconds);
}

QByteArray SmpReturn::document(db::Connection& connection, const JournalRow& row, const QString& exportDate,
                               core::Progress& progress) const
{
    progress.begin(QStringLiteral("СМП: %1").arg(row.fileName), 3);
    ReturnDocument doc;
    doc.open(QStringLiteral("SVED_PR_GS"));
    doc.open(QStringLiteral("ZGLV"), 3);
    doc.element(QStringLiteral("VERSION"), QStringLiteral("1.0"), 5);
    doc.element(QStringLiteral("DATA"), exportDate, 5);
    doc.element(QStringLiteral("FILENAME"), row.fileName, 5);
    doc.element(QStringLiteral("FIRSTNAME"), QString(), 5);
    doc.close(QStringLiteral("ZGLV"), 3);
    doc.open(QStringLiteral("SVD"), 3);
    doc.element(QStringLiteral("CODE"), QString::number(row.id), 5);
    doc.element(QStringLiteral("YEAR"), row.year, 5);
    doc.element(QStringLiteral("MONTH"), row.month, 5);
    doc.close(QStringLiteral("SVD"), 3);

    buildWorkTable(connection, row.period());
    progress.advance(1);
    const db::ResultSet obsv = pairs(connection);
    // The calls of every pair in one reading, in the pairs' order; each pair takes its run.
    const db::ResultSet sluch = calls(connection);
    dropWorkTable(connection);
    progress.advance(2);
    if (progress.cancelled())
        return {};

    int c = 0;
    for (int p = 0; p < obsv.rowCount(); ++p) {
        doc.open(QStringLiteral("SV_PR_GS"), 3);
        doc.open(QStringLiteral("OBSV"), 5);
        columns(doc, obsv, p, 0, 2, 7);
        doc.open(QStringLiteral("GOSP"), 7);
        columns(doc, obsv, p, 3, 6, 9);
        doc.close(QStringLiteral("GOSP"), 7);
        doc.open(QStringLiteral("SMP"), 7);
        columns(doc, obsv, p, 7, 10, 9);
        doc.close(QStringLiteral("SMP"), 7);
        doc.close(QStringLiteral("OBSV"), 5);
        doc.open(QStringLiteral("PDRSV"), 5);
        for (; c < sluch.rowCount() && samePair(obsv, p, sluch, c); ++c) {
            doc.open(QStringLiteral("ZAP"), 5);
            columns(doc, sluch, c, 0, 0, 5);
            doc.open(QStringLiteral("PACIENT"), 7);
            columns(doc, sluch, c, 1, 4, 9);
            doc.close(QStringLiteral("PACIENT"), 7);
            doc.open(QStringLiteral("SLUCH"), 7);
            columns(doc, sluch, c, 5, 8, 9);
            doc.close(QStringLiteral("SLUCH"), 7);
            doc.close(QStringLiteral("ZAP"), 5);
        }
        doc.close(QStringLiteral("PDRSV"), 5);
        doc.close(QStringLiteral("SV_PR_GS"), 3);
    }
    doc.close(QStringLiteral("SVED_PR_GS"));
    progress.advance(3);
    progress.end();
    return doc.bytes();
}

} // namespace monitoring
