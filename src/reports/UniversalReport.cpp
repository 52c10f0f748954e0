#include "reports/UniversalReport.h"

#include "db/Error.h"

#include <QDateTime>

namespace reports {

using render::Cell;
using render::Item;
using render::NumberFormat;
using render::Row;
using render::RowKind;

QList<ReportField> UniversalReport::fieldList(const db::ResultSet& r)
{
    QList<ReportField> out;
    const int f = r.requireColumn(u"field"), n = r.requireColumn(u"Name");
    for (int i = 0; i < r.rowCount(); ++i)
        out.append({r.value(i, f).toText(), r.value(i, n).toText()});
    return out;
}

QList<ReportField> UniversalReport::fields()
{
    return fieldList(c_.queryNamed(QStringLiteral("reports_universal_fields"), {}, kReportTimeoutSeconds));
}

QList<ReportField> UniversalReport::secondLevels(const QString& level1)
{
    return fieldList(c_.queryNamed(QStringLiteral("reports_universal_level2"), {{QStringLiteral("Level1"), level1}},
                                   kReportTimeoutSeconds));
}

QList<ReportField> UniversalReport::thirdLevels(const QString& level1, const std::optional<QString>& level2)
{
    const core::Value second = level2 ? core::Value(*level2) : core::Value();
    return fieldList(c_.queryNamed(QStringLiteral("reports_universal_level3"),
                                   {{QStringLiteral("Level1"), level1}, {QStringLiteral("Level2"), second}},
                                   kReportTimeoutSeconds));
}

QList<Invoice> UniversalReport::invoices()
{
    const db::ResultSet r = c_.queryNamed(QStringLiteral("reports_universal_invoices"), {}, kReportTimeoutSeconds);
    QList<Invoice> out;
    for (int i = 0; i < r.rowCount(); ++i)
        out.append({r.value(i, 0).toInteger(), r.value(i, 1).toText()});
    return out;
}

QStringList UniversalReport::insurers()
{
    const db::ResultSet r = c_.queryNamed(QStringLiteral("reports_universal_insurers"), {}, kReportTimeoutSeconds);
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i)
        out.append(r.value(i, 0).toText());
    return out;
}

QStringList UniversalReport::values(const UniversalChoices& choices, int index)
{
    const QString name = index == 0 ? QStringLiteral("reports_universal_values1")
                                    : QStringLiteral("reports_universal_values2");
    const std::optional<Statement> s = assembleValueList(c_.statement(name), choices, index);
    if (!s)
        return {};
    const db::ResultSet r = c_.query(s->sql, s->params, kReportTimeoutSeconds);
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i)
        out.append(r.value(i, 0).toText());
    return out;
}

QString UniversalReport::organisationName(const QString& cod)
{
    const db::ResultSet r = c_.queryNamed(QStringLiteral("reports_universal_org_name"), {{QStringLiteral("COD"), cod}});
    return r.isEmpty() ? QString() : r.value(0, 0).toText();
}

FieldTypes UniversalReport::conditionTypes(const UniversalChoices& choices)
{
    FieldTypes types = kTextFields;
    for (int i = 0; i < 3; ++i) {
        const Condition& k = choices.conditions[i];
        if (!k.on || !k.field)
            continue;
        // The field's expression on the template's second line, as in the value lists.
        QStringList lines = c_.statement(QStringLiteral("reports_universal_field_type")).split(QLatin1Char('\n'));
        lines[1] = k.field->field;
        const db::ResultSet r = c_.query(lines.join(QLatin1Char('\n')), {}, kReportTimeoutSeconds);
        if (r.columnCount() == 1 && r.columns()[0].type != core::Value::Type::Null)
            types[i] = r.columns()[0].type;
    }
    return types;
}

std::optional<QString> UniversalReport::refusal(const UniversalChoices& choices)
{
    if (std::optional<QString> refused = reports::refusal(choices))
        return refused;
    return valueRefusal(choices, conditionTypes(choices));
}

Statement UniversalReport::batch(const UniversalChoices& choices)
{
    const FieldTypes types = conditionTypes(choices);
    if (const std::optional<QString> refused = valueRefusal(choices, types))
        throw core::Error(*refused);
    return assembleBatch(c_.statement(QStringLiteral("reports_universal_batch")), choices, c_.dialect(), types);
}

db::ResultSet UniversalReport::run(const UniversalChoices& choices)
{
    const Statement s = batch(choices);
    std::vector<db::ResultSet> results = c_.executeBatch(s.sql, s.params, kReportTimeoutSeconds);
    for (auto it = results.rbegin(); it != results.rend(); ++it) {
        if (it->hasColumns())
            return std::move(*it);
    }
    throw db::Error(db::Error::Kind::General, QStringLiteral("запрос отчета не вернул строк"));
}

namespace {

// The report's rows read by column name once.
class Rows {
public:
    explicit Rows(const db::ResultSet& r) : r_(r) {}
    double number(int row, QStringView column) const
    {
        const core::Value& v = r_.value(row, col(column));
        return v.isNull() ? 0.0 : v.toDouble();
    }
    const core::Value& value(int row, QStringView column) const { return r_.value(row, col(column)); }
    // NULL and the text of a level value apart, so NULL levels group together.
    QString key(int row, int levels) const
    {
        QString k;
        for (int l = 1; l <= levels; ++l) {
            const core::Value& v = value(row, QStringLiteral("Level%1").arg(l));
            k += v.isNull() ? QStringLiteral("\x01") : v.toText() + QLatin1Char('\x02');
        }
        return k;
    }
    int count() const { return r_.rowCount(); }

private:
    int col(QStringView name) const
    {
        auto it = cache_.constFind(name.toString());
        if (it != cache_.cend())
            return *it;
        const int i = r_.requireColumn(name);
        cache_.insert(name.toString(), i);
        return i;
    }
    const db::ResultSet& r_;
    mutable QHash<QString, int> cache_;
};

Item count(double v)
{
    return {qint64(qRound64(v)), NumberFormat::Count};
}
Item amount(double v)
{
    return {v, NumberFormat::Amount};
}
Item plain(double v)
{
    return {v, NumberFormat::Plain};
}

// A group header or the total line: counts of the level, the sums of its rows.
struct Totals {
    double chislo = 0, kol = 0, sumv = 0;
    void add(const Rows& r, int i)
    {
        chislo += r.number(i, u"Chislo_USL");
        kol += r.number(i, u"KOL_USL");
        sumv += r.number(i, u"SUMV_USL");
    }
};

Row totalsRow(RowKind kind, int level, const Item& label, const Rows& r, int row, const QString& suffix,
              const QString& peopleCol, const QString& sluchCol, const Totals& t)
{
    Row out{kind, level, false, {}};
    const double mek = r.number(row, QStringLiteral("MEK_") + suffix);
    const double ekmp = r.number(row, QStringLiteral("EKMP_") + suffix);
    const double mee = r.number(row, QStringLiteral("MEE_") + suffix);
    out.cells = {Cell{},
                 Cell{label, {}, level},
                 Cell{count(r.number(row, sluchCol)), count(t.chislo)},
                 Cell{count(r.number(row, peopleCol)), amount(t.kol)},
                 Cell{amount(mek), amount(ekmp)},
                 Cell{amount(mee), amount(mee + mek + ekmp)},
                 Cell{amount(t.sumv), amount(r.number(row, QStringLiteral("SUMP_") + suffix))}};
    return out;
}

Row detailRow(const Rows& r, int i, int number, bool shaded)
{
    const double mek = r.number(i, u"MEK_3"), ekmp = r.number(i, u"EKMP_3"), mee = r.number(i, u"MEE_3");
    Row out{RowKind::Detail, 0, shaded, {}};
    out.cells = {Cell{{qint64(number), NumberFormat::Count}, {}},
                 Cell{{r.value(i, u"Level3")}, {}},
                 Cell{count(r.number(i, u"SLUCHLevel3")), count(r.number(i, u"Chislo_USL"))},
                 Cell{count(r.number(i, u"PeopleLevel3")), amount(r.number(i, u"KOL_USL"))},
                 Cell{plain(mek), plain(ekmp)},
                 Cell{plain(mee), amount(mee + mek + ekmp)},
                 Cell{amount(r.number(i, u"SUMV_USL")), plain(r.number(i, u"SUMP_3"))}};
    return out;
}

QList<render::Column> columns(const QMap<QString, QString>& v, bool bedDays)
{
    return {{{QStringLiteral("№ п/п")}, 12, false, false},
            {{v.value(QStringLiteral("Уровень1")), v.value(QStringLiteral("Уровень2")),
              v.value(QStringLiteral("Уровень3"))},
             60,
             false,
             true},
            {{QStringLiteral("Случаев"), QStringLiteral("Услуг")}, 22, true, false},
            {{QStringLiteral("Человек"), bedDays ? QStringLiteral("Койкодней") : QStringLiteral("Кол.усл.")},
             22,
             true,
             false},
            {{QStringLiteral("МЭК"), QStringLiteral("ЭКМП")}, 24, true, false},
            {{QStringLiteral("МЭЭ"), QStringLiteral("Санкции")}, 24, true, false},
            {{QStringLiteral("Сумма выставл."), QStringLiteral("Сумма принятая")}, 28, true, false}};
}

} // namespace

render::Report universalDocument(const db::ResultSet& rows, const QMap<QString, QString>& v, bool bedDays,
                                 const QDate& today)
{
    render::Report doc;
    const QString title = QStringLiteral(" Отчет ") + v.value(QStringLiteral("Period")) +
                          v.value(QStringLiteral("SCHET")) + v.value(QStringLiteral("SMO")) +
                          v.value(QStringLiteral("FILTER"));
    doc.title = title.split(QLatin1Char('\n'));
    doc.subtitle = v.value(QStringLiteral("ORG"));
    doc.columns = columns(v, bedDays);
    const int levels = qBound(1, v.value(QStringLiteral("level")).toInt(), 3);
    const Rows r(rows);
    // The first pass sums each group's rows, the second lays the rows out under their headers.
    QHash<QString, Totals> groups1, groups2;
    Totals all;
    for (int i = 0; i < r.count(); ++i) {
        groups1[r.key(i, 1)].add(r, i);
        groups2[r.key(i, 2)].add(r, i);
        all.add(r, i);
    }
    QString last1, last2;
    int inGroup = 0;
    for (int i = 0; i < r.count(); ++i) {
        const QString k1 = r.key(i, 1), k2 = r.key(i, 2);
        if (levels >= 2 && (i == 0 || k1 != last1)) {
            doc.rows.append(totalsRow(RowKind::Group, 0, {r.value(i, u"Level1")}, r, i, QStringLiteral("1"),
                                      QStringLiteral("PeopleLevel1"), QStringLiteral("SLUCHLevel1"), groups1[k1]));
            inGroup = 0;
        }
        if (levels == 3 && (i == 0 || k2 != last2)) {
            doc.rows.append(totalsRow(RowKind::Group, 1, {r.value(i, u"Level2")}, r, i, QStringLiteral("2"),
                                      QStringLiteral("PeopleLevel2"), QStringLiteral("SLUCHLevel2"), groups2[k2]));
            inGroup = 0;
        }
        last1 = k1;
        last2 = k2;
        ++inGroup;
        doc.rows.append(detailRow(r, i, i + 1, inGroup % 2 == 0));
    }
    if (r.count() > 0) {
        doc.rows.append(totalsRow(RowKind::Total, 0, {QStringLiteral("Всего")}, r, 0, QStringLiteral("A"),
                                  QStringLiteral("PeopleAll"), QStringLiteral("SLUCHAll"), all));
    } else {
        // Nothing matched: the report says so with a total of zeros rather than an empty table.
        Row none{RowKind::Total, 0, false, {Cell{}, Cell{{QStringLiteral("Всего")}, {}}}};
        for (int c = 0; c < 5; ++c)
            none.cells.append(Cell{count(0), c == 0 ? count(0) : amount(0)});
        doc.rows.append(none);
    }
    doc.closing = {v.value(QStringLiteral("Должность")) + QLatin1Char(' ') + QString(22, QLatin1Char('_')) +
                       QLatin1Char(' ') + v.value(QStringLiteral("ФИО")),
                   today.toString(QStringLiteral("dd.MM.yyyy"))};
    doc.sheetName = QStringLiteral("Универсальный отчет");
    return doc;
}

} // namespace reports
