#include "db/Connection.h"

#include "db/Catalogue.h"
#include "db/ColumnTypes.h"
#include "db/Error.h"
#include "db/odbc/OdbcConnection.h"
#include "db/sqlite/SqliteConnection.h"

namespace db {

Cell cellOf(const core::Value& v, QByteArray& text)
{
    using T = core::Value::Type;
    Cell c;
    auto bytes = [&](QByteArrayView b, Cell::Kind kind = Cell::Kind::Text) {
        c.kind = kind;
        c.integer = text.size();
        c.size = qint32(b.size());
        text.append(b);
    };
    switch (v.type()) {
    case T::Null: break;
    case T::Integer: c.kind = Cell::Kind::Integer, c.integer = v.toInteger(); break;
    case T::Double: c.kind = Cell::Kind::Real, c.real = v.toDouble(); break;
    // Decimals and dates as texts: a numeric column takes them exactly as far as it can hold them.
    case T::Decimal: bytes(v.toDecimal().toString().toLatin1()); break;
    case T::DateTime: bytes(dateTimeText(v.toDateTime()).toLatin1()); break;
    case T::Text: bytes(v.toText().toUtf8()); break;
    case T::Bytes: bytes(v.toBytes(), Cell::Kind::Blob); break;
    }
    return c;
}

core::Value valueOf(const Cell& c, const QByteArray& text)
{
    switch (c.kind) {
    case Cell::Kind::Null: return {};
    case Cell::Kind::Integer: return core::Value(c.integer);
    case Cell::Kind::Real: return core::Value(c.real);
    case Cell::Kind::Text: return core::Value(QString::fromUtf8(text.constData() + c.integer, c.size));
    case Cell::Kind::Blob: return core::Value(text.mid(c.integer, c.size));
    }
    return {};
}

void PreparedStatement::runCells(const Cell* cells, const QByteArray& text)
{
    std::vector<core::Value> values;
    values.reserve(std::size_t(parameters_.size()));
    for (qsizetype i = 0; i < parameters_.size(); ++i)
        values.push_back(valueOf(cells[i], text));
    run(values);
}

ResultSet Connection::query(const QString& sql, const Params& params, int timeoutSeconds)
{
    std::vector<ResultSet> results = executeBatch(sql, params, timeoutSeconds);
    for (ResultSet& r : results) {
        if (r.hasColumns())
            return std::move(r);
    }
    return {};
}

void Connection::stream(const QString& sql, const Params& params, int timeoutSeconds, RowSink& sink)
{
    if (sink.stopped())
        return;
    ResultSet r = query(sql, params, timeoutSeconds);
    sink.columns(r.columns());
    for (int i = 0; i < r.rowCount(); ++i) {
        if (!sink.row(r.row(i)))
            return;
    }
}

Connection::Opener Connection::opener() const
{
    throw Error(Error::Kind::Connection, QStringLiteral("второе соединение с этой базой не открывается"));
}

qint64 Connection::exec(const QString& sql, const Params& params, int timeoutSeconds)
{
    qint64 total = 0;
    for (const ResultSet& r : executeBatch(sql, params, timeoutSeconds)) {
        if (r.rowsAffected() > 0)
            total += r.rowsAffected();
    }
    return total;
}

QString Connection::statement(const QString& name) const
{
    const QString text = Catalogue::instance().text(name, dialect());
    // SQLite attaches the side file as srz3 whatever the server calls it.
    if (populationDatabase_.isEmpty() || dialect() != Dialect::SqlServer)
        return text;
    return Catalogue::renameDatabase(text, QStringLiteral("srz3"), populationDatabase_);
}

void Connection::setPopulationDatabase(const QString& name)
{
    if (!Catalogue::isPlainName(name))
        throw Error(Error::Kind::Connection,
                    QStringLiteral("Недопустимое имя базы данных регистра застрахованных «%1»: допустимы латинские "
                                   "буквы, цифры и «_»")
                        .arg(name));
    populationDatabase_ = name.compare(QLatin1String("srz3"), Qt::CaseInsensitive) == 0 ? QString() : name;
}

ResultSet Connection::queryNamed(const QString& name, const Params& params, int timeoutSeconds)
{
    return query(statement(name), params, timeoutSeconds);
}

qint64 Connection::execNamed(const QString& name, const Params& params, int timeoutSeconds)
{
    return exec(statement(name), params, timeoutSeconds);
}

Transaction::Transaction(Connection& connection) : connection_(connection)
{
    if (connection_.transactionDepth_ == 0) {
        connection_.beginTransaction();
        connection_.rollbackOnly_ = false;
    }
    ++connection_.transactionDepth_;
}

Transaction::~Transaction()
{
    if (open_) {
        try {
            end(false);
        } catch (...) {
            // A failed rollback while unwinding: the server drops the transaction with the connection.
        }
    }
}

void Transaction::commit()
{
    end(true);
}

void Transaction::rollback()
{
    end(false);
}

void Transaction::end(bool commit)
{
    if (!open_)
        return;
    open_ = false;
    if (!commit)
        connection_.rollbackOnly_ = true;
    if (--connection_.transactionDepth_ > 0)
        return;
    if (connection_.rollbackOnly_) {
        connection_.rollbackTransaction();
        if (commit)
            throw Error(Error::Kind::General,
                        QStringLiteral("транзакция отменена: внутренняя операция не завершилась"));
    } else {
        connection_.commitTransaction();
    }
}

std::unique_ptr<Connection> connect(const ConnectionSettings& settings, bool create)
{
    if (settings.engine == Engine::Sqlite && settings.odbc.trimmed().isEmpty())
        return SqliteConnection::open(settings.database, create);
    std::unique_ptr<Connection> c = OdbcConnection::open(odbcConnectionString(settings), settings);
    if (!settings.srz3Database.trimmed().isEmpty())
        c->setPopulationDatabase(settings.srz3Database.trimmed());
    return c;
}

} // namespace db
