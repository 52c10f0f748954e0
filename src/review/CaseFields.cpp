#include "review/CaseFields.h"

#include "db/Error.h"

namespace review {

core::Value caseField(db::Connection& connection, const core::Value& caseId, const QString& field)
{
    // The name goes into the statement only as the view itself spells one of its columns.
    const db::ResultSet shape = connection.queryNamed(QStringLiteral("review_case_columns"));
    const int column = shape.columnIndex(field);
    if (column < 0)
        throw db::Error(db::Error::Kind::Parameter, QStringLiteral("в списке случаев нет поля %1").arg(field));
    QString sql = connection.statement(QStringLiteral("review_case_field"));
    sql.replace(QLatin1String("/*Field*/ NULL"), QLatin1Char('"') + shape.columns()[column].name + QLatin1Char('"'));
    const db::ResultSet r = connection.query(sql, {{QStringLiteral("ID"), caseId}});
    return r.isEmpty() ? core::Value() : r.value(0, 0);
}

} // namespace review
