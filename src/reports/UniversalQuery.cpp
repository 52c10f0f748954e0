#include "reports/UniversalQuery.h"

#include "core/IniFile.h"

#include <QDateTime>
#include <QStringList>

namespace reports {

namespace {

const QString kDateForm = QStringLiteral("dd.MM.yyyy");

QString shortDate(const QDate& d)
{
    return d.toString(kDateForm);
}

core::Value dateValue(const QDate& d)
{
    return core::Value(d);
}

// Comparisons take the field's type; the Like operators match text on every engine.
bool compares(Operator op)
{
    return op != Operator::StartsWith && op != Operator::Contains && op != Operator::NotContains &&
           op != Operator::EndsWith;
}

core::Value boundValue(const QString& text, Operator op, core::Value::Type type)
{
    return compares(op) ? typedValue(text, type).value_or(core::Value(text)) : core::Value(text);
}

// "Входит" takes its values cut at every ",", each as typed (spaces included).
QString conditionFragment(const Condition& k, int index, core::Value::Type type, db::Params& params)
{
    const OperatorText& op = operatorText(k.op);
    const QString name = QStringLiteral("Field%1").arg(index + 1);
    if (k.op != Operator::In) {
        params.set(name, boundValue(op.before + k.value + op.after, k.op, type));
        return QStringLiteral("and(") + k.field->field + op.sql + QLatin1Char(':') + name + QLatin1Char(')');
    }
    QStringList placeholders;
    const QStringList items = k.inText.split(QLatin1Char(','));
    for (int i = 0; i < items.size(); ++i) {
        const QString item = QStringLiteral("%1_%2").arg(name).arg(i + 1);
        params.set(item, boundValue(items[i], k.op, type));
        placeholders.append(QLatin1Char(':') + item);
    }
    return QStringLiteral("and(") + k.field->field + op.sql + QLatin1Char('(') + placeholders.join(QLatin1Char(',')) +
           QStringLiteral("))");
}

QString typeDescription(core::Value::Type type)
{
    switch (type) {
    case core::Value::Type::Integer: return QStringLiteral("целое число");
    case core::Value::Type::Decimal:
    case core::Value::Type::Double: return QStringLiteral("число");
    case core::Value::Type::DateTime: return QStringLiteral("дата в виде ДД.ММ.ГГГГ");
    default: return QStringLiteral("текст");
    }
}

void replaceLine(QStringList& lines, const QString& marker, const QString& by)
{
    for (QString& line : lines) {
        if (line.contains(marker))
            line = by;
    }
}

} // namespace

const QList<DateKind>& dateKinds()
{
    static const QList<DateKind> kinds{
        {QStringLiteral("SLUCH_Date_1"), QStringLiteral("Дата начала случая")},
        {QStringLiteral("SLUCH_Date_2"), QStringLiteral("Дата окончания случая")},
        {QStringLiteral("USL_Date_In"), QStringLiteral("Дата начала услуги")},
        {QStringLiteral("USL_Date_Out"), QStringLiteral("Дата окончания услуги")},
        {QStringLiteral("Files_dschet"), QStringLiteral("Дата счета")},
    };
    return kinds;
}

const QList<OperatorText>& operators()
{
    static const QList<OperatorText> list{
        {Operator::StartsWith, QStringLiteral("Начинается"), QStringLiteral(" Like "), {}, QStringLiteral("%")},
        {Operator::Contains, QStringLiteral("Содержит"), QStringLiteral(" Like "), QStringLiteral("%"),
         QStringLiteral("%")},
        {Operator::NotContains, QStringLiteral("Не содержит"), QStringLiteral(" not Like "), QStringLiteral("%"),
         QStringLiteral("%")},
        {Operator::EndsWith, QStringLiteral("Заканчивается"), QStringLiteral(" Like "), QStringLiteral("%"), {}},
        {Operator::Equal, QStringLiteral("Равно"), QStringLiteral(" = "), {}, {}},
        {Operator::NotEqual, QStringLiteral("Не равно"), QStringLiteral(" <> "), {}, {}},
        {Operator::AtLeast, QStringLiteral(">="), QStringLiteral(" >= "), {}, {}},
        {Operator::AtMost, QStringLiteral("<="), QStringLiteral(" <= "), {}, {}},
        {Operator::Greater, QStringLiteral(">"), QStringLiteral(" > "), {}, {}},
        {Operator::Less, QStringLiteral("<"), QStringLiteral(" < "), {}, {}},
        {Operator::In, QStringLiteral("Входит"), QStringLiteral(" in "), QStringLiteral("("), QStringLiteral(")")},
    };
    return list;
}

const OperatorText& operatorText(Operator id)
{
    return operators()[int(id) - 1];
}

std::optional<QString> refusal(const UniversalChoices& c)
{
    if (c.period && (!c.from.isValid() || !c.to.isValid() || c.to < c.from))
        return QStringLiteral("Не верно указан диапазон");
    if (c.byInvoice && !c.invoice)
        return QStringLiteral("Не выбран Счёт");
    if (c.bySmo && !c.smo)
        return QStringLiteral("Не выбрана СМО");
    if (!c.levels[0])
        return QStringLiteral("Не выбран первый уровень");
    for (int i = 0; i < 3; ++i) {
        if (c.conditions[i].on && !c.conditions[i].field)
            return QStringLiteral("Не выбрано поле условия %1").arg(i + 1);
    }
    return std::nullopt;
}

int levelCount(const UniversalChoices& c)
{
    if (!c.levels[1])
        return 1;
    return c.levels[2] ? 3 : 2;
}

QList<ReportField> countedLevels(const UniversalChoices& c)
{
    QList<ReportField> out;
    for (int i = 0; i < levelCount(c) && c.levels[i]; ++i)
        out.append(*c.levels[i]);
    return out;
}

std::optional<core::Value> typedValue(const QString& text, core::Value::Type type)
{
    const QString t = text.trimmed();
    switch (type) {
    case core::Value::Type::Integer: {
        bool ok = false;
        const qint64 n = t.toLongLong(&ok);
        return ok ? std::optional<core::Value>(core::Value(n)) : std::nullopt;
    }
    case core::Value::Type::Decimal:
    case core::Value::Type::Double: {
        QString number = t;
        const std::optional<core::Decimal> d = core::Decimal::parse(number.replace(QLatin1Char(','), QLatin1Char('.')));
        return d ? std::optional<core::Value>(core::Value(*d)) : std::nullopt;
    }
    case core::Value::Type::DateTime: {
        const QDateTime d = core::parseDateTime(t);
        return d.isValid() ? std::optional<core::Value>(core::Value(d)) : std::nullopt;
    }
    default: return core::Value(text);
    }
}

std::optional<QString> valueRefusal(const UniversalChoices& c, const FieldTypes& types)
{
    for (int i = 0; i < 3; ++i) {
        const Condition& k = c.conditions[i];
        if (!k.on || !k.field || !compares(k.op))
            continue;
        const QStringList items = k.op == Operator::In ? k.inText.split(QLatin1Char(',')) : QStringList{k.value};
        for (const QString& item : items) {
            if (!typedValue(item, types[i]))
                return QStringLiteral("Условие %1: значение «%2» не подходит полю «%3» — нужно %4")
                    .arg(i + 1)
                    .arg(item.trimmed(), k.field->name, typeDescription(types[i]));
        }
    }
    return std::nullopt;
}

Statement assembleBatch(const QString& batchTemplate, const UniversalChoices& c, db::Dialect dialect,
                        const FieldTypes& types)
{
    Statement s{batchTemplate, {}};
    QString& q = s.sql;
    if (c.period) {
        q.replace(QStringLiteral("/*Date*/"),
                  QStringLiteral(" and(") + c.dateKind + QStringLiteral(" between :DateIn and :DateOut)"));
        s.params.set(QStringLiteral("DateIn"), dateValue(c.from));
        s.params.set(QStringLiteral("DateOut"), dateValue(c.to));
    }
    if (c.mtr == MtrFilter::Only)
        q.replace(QStringLiteral("/*MTR*/"), QStringLiteral("and(MTR=1)"));
    else if (c.mtr == MtrFilter::Without)
        q.replace(QStringLiteral("/*MTR*/"), QStringLiteral("and(MTR=0)"));
    QStringList kinds;
    for (int i = 0; i < 4; ++i) {
        if (c.kinds[i])
            kinds.append(QString::number(i + 1));
    }
    if (!kinds.isEmpty())
        q.replace(QStringLiteral("/*USL_OK*/"),
                  QStringLiteral("and z_sl_usl_ok in (") + kinds.join(QLatin1Char(',')) + QLatin1Char(')'));
    QString fields;
    for (int i = 0; i < 3; ++i) {
        if (c.conditions[i].on && c.conditions[i].field)
            fields += conditionFragment(c.conditions[i], i, types[i], s.params);
    }
    q.replace(QStringLiteral("/*Field*/"), fields);
    if (c.byInvoice && c.invoice) {
        q.replace(QStringLiteral("/*SCHET*/"), QStringLiteral("and(files_Id_files=:SCHET)"));
        s.params.set(QStringLiteral("SCHET"), *c.invoice);
    }
    // The insurer code is compared as text: codes that are not whole numbers work too.
    if (c.bySmo && c.smo) {
        q.replace(QStringLiteral("/*SMO*/"), QStringLiteral("and(files_plat=:SMO)"));
        s.params.set(QStringLiteral("SMO"), *c.smo);
    }
    const QList<ReportField> levels = countedLevels(c);
    const QString empty = QStringLiteral(" ''");
    const int n = int(levels.size());
    q.replace(QStringLiteral("/*Level1*/"),
              QStringLiteral("/*Level1*/") + (n >= 2 ? QLatin1Char(' ') + levels[0].field : empty));
    q.replace(QStringLiteral("/*Level2*/"),
              QStringLiteral("/*Level2*/") + (n == 3 ? QLatin1Char(' ') + levels[1].field : empty));
    q.replace(QStringLiteral("/*Level3*/"),
              QStringLiteral("/*Level3*/ ") + (n ? levels.last().field : QStringLiteral("''")));
    if (c.onlyMain) {
        q.replace(QStringLiteral("/*OnlySluch1*/ USL_SUMV_USL,"),
                  QStringLiteral("/*OnlySluch1*/ case when IDSERV_first is null then 0 else sluch_sum_m end "
                                 "as USL_SUMV_USL,"));
        // SQLite keeps the work table as a temporary table of the connection.
        const QString table = dialect == db::Dialect::Sqlite ? QStringLiteral("temp.tt") : QStringLiteral("#tt");
        const QString only = QStringLiteral(
                                 " where USL_Id = (select min(USL_Id) from %1 as t2 where t0.SLUCH_Id = t2.SLUCH_Id)")
                                 .arg(table);
        for (const char* m : {"/*OnlySluch2*/", "/*OnlySluch3*/", "/*OnlySluch4*/"}) {
            const QString marker = QString::fromLatin1(m);
            q.replace(marker, marker + only);
        }
    }
    s.params.set(QStringLiteral("OnlySLUCH"), c.onlyMain ? QStringLiteral("1") : QStringLiteral("0"));
    s.params.set(QStringLiteral("KD"), c.bedDays ? QStringLiteral("1") : QStringLiteral("0"));
    return s;
}

std::optional<Statement> assembleValueList(const QString& listTemplate, const UniversalChoices& c, int index)
{
    const Condition& k = c.conditions[index];
    if (!k.field)
        return std::nullopt;
    Statement s;
    QStringList lines = listTemplate.split(QLatin1Char('\n'));
    if (lines.size() > 1)
        lines[1] = k.field->field;
    if (c.period) {
        replaceLine(lines, QStringLiteral("/*Date*/"),
                    QStringLiteral("/*Date*/and(") + c.dateKind + QStringLiteral(" between :DateIn and :DateOut)"));
        s.params.set(QStringLiteral("DateIn"), dateValue(c.from));
        s.params.set(QStringLiteral("DateOut"), dateValue(c.to));
    } else {
        replaceLine(lines, QStringLiteral("/*Date*/"), QStringLiteral("/*Date*/"));
    }
    if (c.byInvoice && c.invoice) {
        replaceLine(lines, QStringLiteral("/*SCHET*/"), QStringLiteral("/*SCHET*/and(files_Id_files=:SCHET)"));
        s.params.set(QStringLiteral("SCHET"), *c.invoice);
    } else {
        replaceLine(lines, QStringLiteral("/*SCHET*/"), QStringLiteral("/*SCHET*/"));
    }
    if (c.bySmo) {
        replaceLine(lines, QStringLiteral("/*SMO*/"), QStringLiteral("/*SMO*/and(files_plat=:SMO)"));
        s.params.set(QStringLiteral("SMO"), c.smo.value_or(QString()));
    } else {
        replaceLine(lines, QStringLiteral("/*SMO*/"), QStringLiteral("/*SMO*/"));
    }
    s.sql = lines.join(QLatin1Char('\n'));
    return s;
}

QMap<QString, QString> reportVariables(const UniversalChoices& c, const QString& organisationName)
{
    QMap<QString, QString> v;
    const QList<ReportField> levels = countedLevels(c);
    const int n = int(levels.size());
    v[QStringLiteral("Уровень1")] = n >= 2 ? levels[0].name : QString();
    v[QStringLiteral("Уровень2")] = n == 3 ? levels[1].name : QString();
    v[QStringLiteral("Уровень3")] = n ? levels.last().name : QString();
    v[QStringLiteral("level")] = QString::number(n);
    v[QStringLiteral("Period")] = c.period ? QStringLiteral("\nза период с ") + shortDate(c.from) +
                                                 QStringLiteral(" по ") + shortDate(c.to)
                                           : QString();
    // The "c" of "cчёту" is a Latin letter, as the report always printed it.
    v[QStringLiteral("SCHET")] = c.byInvoice ? QStringLiteral("\nпо cчёту: ") + c.invoiceText : QString();
    v[QStringLiteral("SMO")] = c.bySmo ? QStringLiteral("\nпо СМО: ") + c.smo.value_or(QString()) : QString();
    QString filter;
    for (const Condition& k : c.conditions) {
        if (!k.on || !k.field)
            continue;
        filter += QStringLiteral(" (") + k.field->name + QLatin1Char(' ') + operatorText(k.op).name + QLatin1Char(' ') +
                  (k.op == Operator::In ? k.inText : k.value) + QLatin1Char(')');
    }
    v[QStringLiteral("FILTER")] = filter.isEmpty() ? QString() : QLatin1Char('\n') + filter;
    v[QStringLiteral("ORG")] = organisationName;
    v[QStringLiteral("Должность")] = c.position;
    v[QStringLiteral("ФИО")] = QLatin1Char('/') + c.name + QLatin1Char('/');
    return v;
}

StoredChoices readStoredChoices(const core::IniFile& ini, const QDate& today)
{
    auto date = [&](const QString& key) {
        const QDate d = QDate::fromString(ini.readString(kSettingsSection, key).trimmed(), kDateForm);
        return d.isValid() ? d : today;
    };
    auto text = [&](const QString& key) { return ini.readString(kSettingsSection, key); };
    return {text(QStringLiteral("Num")),    text(QStringLiteral("Dolznost")), text(QStringLiteral("FIO")),
            date(QStringLiteral("DateIn")), date(QStringLiteral("DateOut")),  text(QStringLiteral("Level1")),
            text(QStringLiteral("Level2")), text(QStringLiteral("Level3"))};
}

void storeChoices(core::IniFile& ini, const UniversalChoices& c)
{
    const int n = levelCount(c);
    ini.writeString(kSettingsSection, QStringLiteral("Num"), c.number);
    ini.writeString(kSettingsSection, QStringLiteral("DateIn"), shortDate(c.from));
    ini.writeString(kSettingsSection, QStringLiteral("DateOut"), shortDate(c.to));
    ini.writeString(kSettingsSection, QStringLiteral("Dolznost"), c.position);
    ini.writeString(kSettingsSection, QStringLiteral("FIO"), c.name);
    ini.writeString(kSettingsSection, QStringLiteral("Level1"), c.levels[0] ? c.levels[0]->field : QString());
    ini.writeString(kSettingsSection, QStringLiteral("Level2"), n >= 2 ? c.levels[1]->field : QString());
    ini.writeString(kSettingsSection, QStringLiteral("Level3"), n == 3 ? c.levels[2]->field : QString());
}

} // namespace reports
