#include "db/RowWriter.h"

#include "db/Error.h"

#include <QRegularExpression>

namespace db {

bool isPlainName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

QString quotedName(const QString& name)
{
    if (!isPlainName(name))
        throw Error(Error::Kind::Parameter, QStringLiteral("недопустимое имя таблицы или поля «%1»").arg(name));
    return QLatin1Char('[') + name + QLatin1Char(']');
}

namespace {

QString placeholders(qsizetype n)
{
    QStringList p;
    for (qsizetype i = 0; i < n; ++i)
        p.append(QStringLiteral(":P%1").arg(i));
    return p.join(QStringLiteral(", "));
}

QString columnList(const QStringList& columns)
{
    QStringList q;
    for (const QString& c : columns)
        q.append(quotedName(c));
    return q.join(QStringLiteral(", "));
}

} // namespace

RowInserter::RowInserter(Connection& connection, const QString& table, const QStringList& columns,
                         const QString& keyColumn)
    : connection_(connection)
    , key_(!keyColumn.isEmpty())
{
    const QString into = QStringLiteral("INSERT INTO ") + quotedName(table) +
                         (columns.isEmpty() ? QString() : QStringLiteral(" (") + columnList(columns) + QLatin1Char(')'));
    const QString values = columns.isEmpty() ? QStringLiteral(" DEFAULT VALUES")
                                             : QStringLiteral(" VALUES (") + placeholders(columns.size()) + QLatin1Char(')');
    QString sql;
    if (!key_)
        sql = into + values;
    else if (connection.dialect() == Dialect::SqlServer)
        sql = into + QStringLiteral(" OUTPUT INSERTED.") + quotedName(keyColumn) + values;
    else
        sql = into + values + QStringLiteral(" RETURNING ") + quotedName(keyColumn);
    statement_ = connection.prepare(sql);
}

qint64 RowInserter::insert(const std::vector<core::Value>& values)
{
    const ResultSet r = statement_->run(values);
    if (!key_)
        return -1;
    if (r.rowCount() > 0)
        return r.value(0, 0).toInteger();
    if (!lastKey_)
        lastKey_ = connection_.prepare(connection_.statement(QStringLiteral("last_identity")));
    return lastKey_->run({}).value(0, 0).toInteger();
}

void RowInserter::queue(std::vector<core::Value> values)
{
    constexpr std::size_t kBatch = 500;
    if (key_)
        throw Error(Error::Kind::General, QStringLiteral("строки с ключом пишутся по одной"));
    held_.push_back(std::move(values));
    if (held_.size() >= kBatch)
        flush();
}

void RowInserter::flush()
{
    if (held_.empty())
        return;
    std::vector<std::vector<core::Value>> rows;
    rows.swap(held_); // a failed batch is not sent again
    statement_->runMany(rows);
}

RowUpdater::RowUpdater(Connection& connection, const QString& table, const QStringList& columns,
                       const QString& keyColumn)
{
    QStringList sets;
    for (qsizetype i = 0; i < columns.size(); ++i)
        sets.append(quotedName(columns[i]) + QStringLiteral(" = :P%1").arg(i));
    statement_ = connection.prepare(QStringLiteral("UPDATE ") + quotedName(table) + QStringLiteral(" SET ") +
                                    sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + quotedName(keyColumn) +
                                    QStringLiteral(" = :KEY"));
}

void RowUpdater::update(qint64 key, std::vector<core::Value> values)
{
    values.emplace_back(key);
    statement_->run(values);
}

} // namespace db
