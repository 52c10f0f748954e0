// The choices of the universal report and what they make of the templates: no database here, the
// totals are checked against the database in test_universal_totals.
#include "core/IniFile.h"
#include "db/Catalogue.h"
#include "reports/UniversalQuery.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace reports;

namespace {

const ReportField kUslOk{QStringLiteral("Z_SL_USL_OK"), QStringLiteral("Условия оказания помощи")};
const ReportField kProfil{QStringLiteral("SLUCH_PROFIL"), QStringLiteral("Профиль")};
const ReportField kDs{QStringLiteral("SLUCH_DS1"), QStringLiteral("Диагноз основной")};

QString batchTemplate()
{
    return db::Catalogue::instance().text(QStringLiteral("reports_universal_batch"), db::Dialect::SqlServer);
}

UniversalChoices base()
{
    UniversalChoices c;
    c.from = QDate(2020, 1, 1);
    c.to = QDate(2020, 1, 31);
    c.levels[0] = kUslOk;
    return c;
}

// The select item of a level in the assembled batch: the line after its marker.
QString levelLine(const QString& sql, int level)
{
    const QString marker = QStringLiteral("/*Level%1*/").arg(level);
    const int at = int(sql.indexOf(marker));
    return sql.mid(at, sql.indexOf(QLatin1Char('\n'), at) - at).trimmed();
}

} // namespace

TEST(UniversalQuery, LevelsLandInnermostFirst)
{
    struct Case {
        const char* name;
        std::array<std::optional<ReportField>, 3> levels;
        int count;
        QString l1, l2, l3;
    } cases[] = {
        {"one level", {kUslOk, {}, {}}, 1, "/*Level1*/ ''", "/*Level2*/ ''", "/*Level3*/ Z_SL_USL_OK"},
        {"first and third without the second",
         {kUslOk, {}, kDs},
         1,
         "/*Level1*/ ''",
         "/*Level2*/ ''",
         "/*Level3*/ Z_SL_USL_OK"},
        {"two levels", {kUslOk, kProfil, {}}, 2, "/*Level1*/ Z_SL_USL_OK", "/*Level2*/ ''", "/*Level3*/ SLUCH_PROFIL"},
        {"three levels",
         {kUslOk, kProfil, kDs},
         3,
         "/*Level1*/ Z_SL_USL_OK",
         "/*Level2*/ SLUCH_PROFIL",
         "/*Level3*/ SLUCH_DS1"},
    };
    for (const Case& k : cases) {
        UniversalChoices c = base();
        c.levels = k.levels;
        EXPECT_EQ(levelCount(c), k.count) << k.name;
        const Statement s = assembleBatch(batchTemplate(), c, db::Dialect::SqlServer);
        EXPECT_EQ(levelLine(s.sql, 1), k.l1) << k.name;
        EXPECT_EQ(levelLine(s.sql, 2), k.l2) << k.name;
        EXPECT_EQ(levelLine(s.sql, 3), k.l3) << k.name;
        const QMap<QString, QString> v = reportVariables(c, {});
        EXPECT_EQ(v.value(QStringLiteral("level")), QString::number(k.count)) << k.name;
        EXPECT_EQ(v.value(QStringLiteral("Уровень3")), k.levels[k.count - 1]->name) << k.name;
    }
}

TEST(UniversalQuery, KindsOfCareRestrictOnlyWhenTicked)
{
    struct Case {
        std::array<bool, 4> kinds;
        const char* fragment; // nullptr: the marker stays
    } cases[] = {
        {{true, true, true, true}, "and z_sl_usl_ok in (1,2,3,4)"},
        {{true, false, true, false}, "and z_sl_usl_ok in (1,3)"},
        {{false, false, false, false}, nullptr},
    };
    for (const Case& k : cases) {
        UniversalChoices c = base();
        c.kinds = k.kinds;
        const QString sql = assembleBatch(batchTemplate(), c, db::Dialect::SqlServer).sql;
        if (k.fragment)
            EXPECT_TRUE(sql.contains(QLatin1String(k.fragment))) << k.fragment;
        else
            EXPECT_TRUE(sql.contains(QStringLiteral("/*USL_OK*/"))) << "all unticked: no restriction";
    }
}

TEST(UniversalQuery, ConditionValuesAreBoundNeverPasted)
{
    UniversalChoices c = base();
    c.conditions[0] = {true, kDs, Operator::StartsWith, QStringLiteral("J4'5"), {}};
    c.conditions[1] = {true, kDs, Operator::In, {}, QStringLiteral("J45, J46")};
    c.conditions[2] = {true, kProfil, Operator::In, {}, QStringLiteral("J45,J46")};
    c.bySmo = true;
    c.smo = QStringLiteral("61001'--");
    c.byInvoice = true;
    c.invoice = 7;
    const Statement s = assembleBatch(batchTemplate(), c, db::Dialect::SqlServer);
    EXPECT_TRUE(s.sql.contains(QStringLiteral("and(SLUCH_DS1 Like :Field1)")));
    EXPECT_TRUE(s.sql.contains(QStringLiteral("and(SLUCH_DS1 in (:Field2_1,:Field2_2))")));
    EXPECT_TRUE(s.sql.contains(QStringLiteral("and(SLUCH_PROFIL in (:Field3_1,:Field3_2))")));
    EXPECT_TRUE(s.sql.contains(QStringLiteral("and(files_plat=:SMO)")));
    EXPECT_TRUE(s.sql.contains(QStringLiteral("and(files_Id_files=:SCHET)")));
    EXPECT_FALSE(s.sql.contains(QStringLiteral("J4'5")));
    EXPECT_FALSE(s.sql.contains(QStringLiteral("61001")));
    const struct {
        const char* name;
        QString value;
    } bound[] = {{"Field1", QStringLiteral("J4'5%")},  {"Field2_1", QStringLiteral("J45")},
                 {"Field2_2", QStringLiteral(" J46")}, {"Field3_1", QStringLiteral("J45")},
                 {"Field3_2", QStringLiteral("J46")},  {"SMO", QStringLiteral("61001'--")},
                 {"OnlySLUCH", QStringLiteral("0")},   {"KD", QStringLiteral("0")}};
    for (const auto& b : bound) {
        const core::Value* v = s.params.find(QString::fromLatin1(b.name));
        ASSERT_NE(v, nullptr) << b.name;
        EXPECT_EQ(v->toText(), b.value) << b.name;
    }
    // Both restrictions appear in the title, each with its operator's name.
    EXPECT_EQ(reportVariables(c, {}).value(QStringLiteral("FILTER")),
              QStringLiteral("\n (Диагноз основной Начинается J4'5) (Диагноз основной Входит J45, J46) "
                             "(Профиль Входит J45,J46)"));
}

TEST(UniversalQuery, ChecksRefuseInTheirOrder)
{
    struct Case {
        const char* name;
        std::function<void(UniversalChoices&)> change;
        const char* message; // nullptr: accepted
    } cases[] = {
        {"end before start", [](UniversalChoices& c) { c.to = c.from.addDays(-1); }, "Не верно указан диапазон"},
        {"empty date", [](UniversalChoices& c) { c.from = QDate(); }, "Не верно указан диапазон"},
        {"period unticked ignores invalid dates",
         [](UniversalChoices& c) {
             c.period = false;
             c.from = QDate();
             c.to = QDate(1900, 1, 1);
         },
         nullptr},
        {"invoice ticked, none chosen", [](UniversalChoices& c) { c.byInvoice = true; }, "Не выбран Счёт"},
        {"insurer ticked, none chosen", [](UniversalChoices& c) { c.bySmo = true; }, "Не выбрана СМО"},
        {"no first level", [](UniversalChoices& c) { c.levels[0].reset(); }, "Не выбран первый уровень"},
        {"condition without a field", [](UniversalChoices& c) { c.conditions[1].on = true; },
         "Не выбрано поле условия 2"},
        {"range checked before the level",
         [](UniversalChoices& c) {
             c.levels[0].reset();
             c.to = QDate(2019, 1, 1);
         },
         "Не верно указан диапазон"},
    };
    for (const Case& k : cases) {
        UniversalChoices c = base();
        k.change(c);
        const std::optional<QString> r = refusal(c);
        if (k.message)
            EXPECT_EQ(r.value_or(QString()), QString::fromUtf8(k.message)) << k.name;
        else
            EXPECT_FALSE(r.has_value()) << k.name;
    }
    UniversalChoices off = base();
    off.period = false;
    off.from = QDate();
    const Statement s = assembleBatch(batchTemplate(), off, db::Dialect::SqlServer);
    EXPECT_EQ(s.params.find(QStringLiteral("DateIn")), nullptr);
    EXPECT_TRUE(s.sql.contains(QStringLiteral("/*Date*/")));
}

TEST(UniversalQuery, TitleVariables)
{
    UniversalChoices c = base();
    c.byInvoice = true;
    c.invoice = 3;
    c.invoiceText = QStringLiteral("610099 2020 1 61001 № 12 от 05.02.2020");
    c.bySmo = true;
    c.smo = QStringLiteral("61001");
    c.position = QStringLiteral("Начальник отдела");
    c.name = QStringLiteral("Иванов И.И.");
    const QMap<QString, QString> v = reportVariables(c, QStringLiteral("ТФОМС"));
    EXPECT_EQ(v.value(QStringLiteral("Period")), QStringLiteral("\nза период с 01.01.2020 по 31.01.2020"));
    EXPECT_EQ(v.value(QStringLiteral("SCHET")), QStringLiteral("\nпо cчёту: 610099 2020 1 61001 № 12 от 05.02.2020"));
    EXPECT_EQ(v.value(QStringLiteral("SCHET")).at(4), QLatin1Char('c')); // a Latin c, as printed before
    EXPECT_EQ(v.value(QStringLiteral("SMO")), QStringLiteral("\nпо СМО: 61001"));
    EXPECT_EQ(v.value(QStringLiteral("FILTER")), QString());
    EXPECT_EQ(v.value(QStringLiteral("ФИО")), QStringLiteral("/Иванов И.И./"));
    EXPECT_EQ(v.value(QStringLiteral("ORG")), QStringLiteral("ТФОМС"));
}

TEST(UniversalQuery, ValueListGetsBoundDatesInvoiceAndInsurer)
{
    const QString t = db::Catalogue::instance().text(QStringLiteral("reports_universal_values2"),
                                                     db::Dialect::SqlServer);
    UniversalChoices c = base();
    EXPECT_FALSE(assembleValueList(t, c, 1).has_value()) << "no field, no list";
    c.conditions[1].field = kDs;
    c.dateKind = QStringLiteral("USL_Date_In");
    c.byInvoice = true;
    c.invoice = 5;
    c.bySmo = true;
    c.smo = QString();
    const Statement s = *assembleValueList(t, c, 1);
    const QStringList lines = s.sql.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(1), QStringLiteral("SLUCH_DS1"));
    EXPECT_TRUE(lines.contains(QStringLiteral("/*Date*/and(USL_Date_In between :DateIn and :DateOut)")));
    EXPECT_TRUE(lines.contains(QStringLiteral("/*SCHET*/and(files_Id_files=:SCHET)")));
    EXPECT_TRUE(lines.contains(QStringLiteral("/*SMO*/and(files_plat=:SMO)")));
    EXPECT_TRUE(lines.contains(QStringLiteral("/*Field*/")));
    EXPECT_EQ(s.params.find(QStringLiteral("SMO"))->toText(), QString());
    c.period = false;
    c.byInvoice = false;
    c.bySmo = false;
    const Statement plain = *assembleValueList(t, c, 1);
    EXPECT_TRUE(plain.params.isEmpty());
    EXPECT_FALSE(plain.sql.contains(QLatin1Char(':')));
}

TEST(UniversalQuery, SettingsReadBackAtTheNextStart)
{
    QTemporaryDir dir;
    core::IniFile ini(dir.filePath(QStringLiteral("korvalis.ini")));
    const QDate today(2024, 3, 5);
    const StoredChoices none = readStoredChoices(ini, today);
    EXPECT_EQ(none.from, today);
    EXPECT_EQ(none.to, today);
    UniversalChoices c = base();
    c.levels = {kUslOk, {}, kDs}; // the third does not count without the second
    c.position = QStringLiteral("Эксперт");
    c.name = QStringLiteral("Петров П.П.");
    c.number = QStringLiteral("17");
    storeChoices(ini, c);
    core::IniFile again(ini.path());
    const StoredChoices s = readStoredChoices(again, today);
    EXPECT_EQ(s.from, QDate(2020, 1, 1));
    EXPECT_EQ(s.to, QDate(2020, 1, 31));
    EXPECT_EQ(again.readString(kSettingsSection, QStringLiteral("DateIn")), QStringLiteral("01.01.2020"));
    EXPECT_EQ(s.position, c.position);
    EXPECT_EQ(s.name, c.name);
    EXPECT_EQ(s.number, c.number);
    EXPECT_EQ(s.level1, kUslOk.field);
    EXPECT_EQ(s.level2, QString());
    EXPECT_EQ(s.level3, QString());
}

// A comparison's value is bound as its field's type, written as users type it (a decimal comma,
// the Russian date); a text that cannot be of the type is refused naming the condition's field,
// and the Like operators keep their pattern text whatever the field.
TEST(UniversalQuery, ComparisonsBindTheValueAsTheFieldsType)
{
    using T = core::Value::Type;
    struct Case {
        Operator op;
        const char* value;
        T type;
        std::optional<core::Value> bound; // nothing: refused
    } cases[] = {
        {Operator::Equal, " 12 ", T::Integer, core::Value(qint64(12))},
        {Operator::Less, "1,5", T::Decimal, core::Value(*core::Decimal::parse(u"1.5"))},
        {Operator::AtLeast, "05.03.2018", T::DateTime, core::Value(QDate(2018, 3, 5))},
        {Operator::Greater, "2018-03-05", T::DateTime, core::Value(QDate(2018, 3, 5))},
        {Operator::NotEqual, " как есть ", T::Text, core::Value(QStringLiteral(" как есть "))},
        {Operator::StartsWith, "1", T::Integer, core::Value(QStringLiteral("1%"))},
        {Operator::NotEqual, "нет такого значения", T::Integer, std::nullopt},
        {Operator::Equal, "", T::Integer, std::nullopt},
        {Operator::Equal, "1,5", T::Integer, std::nullopt},
        {Operator::Equal, "31.02.2018", T::DateTime, std::nullopt},
    };
    for (const Case& k : cases) {
        UniversalChoices c = base();
        c.conditions[1] = {true, kProfil, k.op, QString::fromUtf8(k.value), {}};
        const FieldTypes types{T::Text, k.type, T::Text};
        const std::optional<QString> refused = valueRefusal(c, types);
        EXPECT_EQ(refused.has_value(), !k.bound) << k.value;
        if (refused) {
            EXPECT_TRUE(refused->contains(kProfil.name) && refused->startsWith(QStringLiteral("Условие 2")))
                << refused->toStdString();
            continue;
        }
        const Statement s = assembleBatch(batchTemplate(), c, db::Dialect::SqlServer, types);
        ASSERT_NE(s.params.find(QStringLiteral("Field2")), nullptr) << k.value;
        EXPECT_EQ(*s.params.find(QStringLiteral("Field2")), *k.bound) << k.value;
    }
    // "Входит": every item typed, any item that cannot be refused.
    UniversalChoices in = base();
    in.conditions[0] = {true, kUslOk, Operator::In, {}, QStringLiteral("1, 3")};
    const FieldTypes ints{T::Integer, T::Text, T::Text};
    const Statement s = assembleBatch(batchTemplate(), in, db::Dialect::SqlServer, ints);
    EXPECT_EQ(*s.params.find(QStringLiteral("Field1_2")), core::Value(qint64(3)));
    in.conditions[0].inText = QStringLiteral("1,три");
    EXPECT_TRUE(valueRefusal(in, ints).value_or(QString()).contains(QStringLiteral("«три»")));
}
