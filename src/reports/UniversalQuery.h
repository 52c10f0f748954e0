#pragma once

#include "db/ConnectionSettings.h"
#include "db/Params.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <array>
#include <optional>

namespace core {
class IniFile;
}

// The universal report's choices and the statements they make: the report batch and the
// condition value lists assembled from their templates, the report variables and the settings.
namespace reports {

// A row of Report_Universal: an SQL expression over vAll and its display name.
struct ReportField {
    QString field;
    QString name;
    bool operator==(const ReportField&) const = default;
};

// The dates the period may apply to: a column of vAll and how the list shows it.
struct DateKind {
    QString key;
    QString name;
};
const QList<DateKind>& dateKinds();
inline const QString kDefaultDateKind = QStringLiteral("SLUCH_Date_2");

// The operators of a condition, in the order of their list (Id 1..11).
enum class Operator {
    StartsWith = 1,
    Contains,
    NotContains,
    EndsWith,
    Equal,
    NotEqual,
    AtLeast,
    AtMost,
    Greater,
    Less,
    In
};
struct OperatorText {
    Operator id;
    QString name;   // "Начинается"
    QString sql;    // " Like "
    QString before; // put before the value
    QString after;  // and after it
};
const QList<OperatorText>& operators();
const OperatorText& operatorText(Operator id);

struct Condition {
    bool on = false;
    std::optional<ReportField> field;
    Operator op = Operator::StartsWith; // no choice in the list: its first row
    QString value;                      // the value list's text, chosen or typed
    QString inText;                     // "Входит": the values cut at every ","
};

enum class MtrFilter { Any, Only, Without };

struct UniversalChoices {
    bool period = true;
    QDate from, to;
    QString dateKind = kDefaultDateKind;
    bool bySmo = false;
    std::optional<QString> smo; // the chosen insurer code (it may be empty)
    bool byInvoice = false;
    std::optional<qint64> invoice; // id_files
    QString invoiceText;
    std::array<Condition, 3> conditions;
    std::array<std::optional<ReportField>, 3> levels;
    bool onlyMain = false;
    bool bedDays = false;
    std::array<bool, 4> kinds{true, true, true, true}; // conditions of care 1..4
    MtrFilter mtr = MtrFilter::Any;
    QString position, name, number;
};

// The first check the choices fail, as the message to show; nothing when they pass. A ticked
// condition without a field is refused like the other checks.
std::optional<QString> refusal(const UniversalChoices& c);
inline const QString kRefusalTitle = QStringLiteral("Ошибка");

// 1 without a second level, 2 without a third, else 3.
int levelCount(const UniversalChoices& c);
// The chosen levels that count, outer first (levelCount() of them).
QList<ReportField> countedLevels(const UniversalChoices& c);

struct Statement {
    QString sql;
    db::Params params;
};

// The type of each condition's field as the engine reports it (Text where not known). A comparison
// binds its value as that type, so a number field is compared with a number on every engine.
using FieldTypes = std::array<core::Value::Type, 3>;
inline constexpr FieldTypes kTextFields{core::Value::Type::Text, core::Value::Type::Text, core::Value::Type::Text};
// The text as a value of `type` (an integer, a number with "." or ",", a date), or nothing when it
// cannot be one; any other type keeps the text as it is.
std::optional<core::Value> typedValue(const QString& text, core::Value::Type type);
// The first ticked comparison whose value cannot be of its field's type, as the message to show.
std::optional<QString> valueRefusal(const UniversalChoices& c, const FieldTypes& types);

// The report batch: the template with its markers replaced in their order. The only texts put
// into it are the field expressions of the chosen Report_Universal rows; every value is bound,
// a comparison's value typed by its field (valueRefusal() passed).
Statement assembleBatch(const QString& batchTemplate, const UniversalChoices& c, db::Dialect dialect,
                        const FieldTypes& types = kTextFields);

// Condition `index` (0..2)'s value list; nothing when the condition has no field.
std::optional<Statement> assembleValueList(const QString& listTemplate, const UniversalChoices& c, int index);

// The report variables (Уровень1, Period, FILTER, ORG, …) by name.
QMap<QString, QString> reportVariables(const UniversalChoices& c, const QString& organisationName);

// The settings section ReportUniversal: dates in the Russian short form (dd.MM.yyyy).
inline const QString kSettingsSection = QStringLiteral("ReportUniversal");
struct StoredChoices {
    QString number, position, name;
    QDate from, to;                 // today when missing
    QString level1, level2, level3; // field expressions, empty when not chosen
};
StoredChoices readStoredChoices(const core::IniFile& ini, const QDate& today);
// Throws core::FileError when the settings file cannot be written.
void storeChoices(core::IniFile& ini, const UniversalChoices& c);

} // namespace reports
