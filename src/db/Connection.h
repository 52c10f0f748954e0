#pragma once

#include "db/ConnectionSettings.h"
#include "db/Params.h"
#include "db/ResultSet.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace db {

constexpr int kDefaultTimeoutSeconds = 240;

// One value in the form the engine stores it, for bulk writes: texts are UTF-8 bytes kept in a
// buffer beside the cells, so rows made in one thread are bound in another without conversions.
struct Cell {
    enum class Kind : quint8 { Null, Integer, Real, Text, Blob };
    Kind kind = Kind::Null;
    qint32 size = 0;    // Text, Blob: length in bytes
    qint64 integer = 0; // Integer: the value; Text, Blob: offset into the buffer
    double real = 0;    // Real
};
// The cell of a value; a text value's bytes are appended to `text`.
Cell cellOf(const core::Value& v, QByteArray& text);
core::Value valueOf(const Cell& c, const QByteArray& text);

// A statement prepared once and run many times (bulk work). Values are given in the order of
// parameters(): the distinct ":NAME"s of the text, upper-cased, in order of first use.
class PreparedStatement {
public:
    virtual ~PreparedStatement() = default;
    const QStringList& parameters() const { return parameters_; }
    // The statement's result (an INSERT … RETURNING / OUTPUT gives the new key) or rows changed.
    virtual ResultSet run(const std::vector<core::Value>& values) = 0;
    // Runs once per row, with nothing to return; an engine that can send the rows together does.
    virtual void runMany(const std::vector<std::vector<core::Value>>& rows)
    {
        for (const auto& r : rows)
            run(r);
    }
    // Runs once with the cells as the values, in the order of parameters(); texts lie in `text`.
    virtual void runCells(const Cell* cells, const QByteArray& text);

protected:
    QStringList parameters_;
};

// Takes the rows of a result as the engine fetches them, on the thread that runs the statement.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void columns(const QList<Column>& columns) = 0;
    // False stops the fetch: the rest of the result is dropped, the connection stays usable.
    virtual bool row(std::vector<core::Value>&& row) = 0;
    // Asked before and while the statement runs (another thread may set it): true stops it as
    // interrupt() does, so a stop that comes before the statement starts is not lost.
    virtual bool stopped() const { return false; }
};

// One database connection. Statements carry named parameters (":NAME") whose values are bound,
// never pasted into the text, and a time-out in seconds after which the statement is stopped and
// fails with a time-out error; the connection stays usable.
class Connection {
public:
    virtual ~Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    virtual Dialect dialect() const = 0;
    // Server and database, or the file, for messages and the window caption.
    virtual QString description() const = 0;

    // Every result of a batch in order, including results that only report changed rows.
    virtual std::vector<ResultSet> executeBatch(const QString& sql, const Params& params = {},
                                                int timeoutSeconds = kDefaultTimeoutSeconds) = 0;

    // One statement (not a batch), prepared for repeated runs with the default time-out.
    virtual std::unique_ptr<PreparedStatement> prepare(const QString& sql) = 0;

    // The first result that has columns, row by row into the sink as the rows come; the batch's
    // other statements run as by executeBatch. A stop by the sink ends it without an error; an
    // interrupt() fails it with db::Error of kind Cancelled.
    virtual void stream(const QString& sql, const Params& params, int timeoutSeconds, RowSink& sink);

    // What opens a new connection to the same database with the same parameters, for work on
    // another thread while this one goes on with its own statements: made on this connection's
    // thread, it may be called on any. Throws db::Error where the engine cannot.
    using Opener = std::function<std::unique_ptr<Connection>()>;
    virtual Opener opener() const;

    // The first result that has columns (an empty result when there is none).
    ResultSet query(const QString& sql, const Params& params = {}, int timeoutSeconds = kDefaultTimeoutSeconds);
    // Rows changed by the whole batch.
    qint64 exec(const QString& sql, const Params& params = {}, int timeoutSeconds = kDefaultTimeoutSeconds);

    // A statement of the catalogue by name, in this connection's dialect, with the population
    // register's database under the name set below.
    QString statement(const QString& name) const;
    // The server's name for the database that the catalogue calls srz3 (a site, or each test
    // database, may keep its own); throws db::Error for a name other than letters, digits and "_".
    void setPopulationDatabase(const QString& name);
    ResultSet queryNamed(const QString& name, const Params& params = {}, int timeoutSeconds = kDefaultTimeoutSeconds);
    qint64 execNamed(const QString& name, const Params& params = {}, int timeoutSeconds = kDefaultTimeoutSeconds);

    // A scalar SQL function of this connection, for server functions an engine without them gets
    // built in C++. Arguments arrive as integers, reals, text or null; db::Error and core::Error
    // thrown by `f` become the statement's error; registering a name again replaces it. Returns
    // false, registering nothing, where the engine cannot take functions from the client (a server
    // keeps its own).
    using ScalarFunction = std::function<core::Value(const std::vector<core::Value>& arguments)>;
    virtual bool registerFunction(const QString& name, int argumentCount, ScalarFunction f)
    {
        (void)name, (void)argumentCount, (void)f;
        return false;
    }

    // Stops the batch running on this connection; safe to call from another thread (the Cancel of
    // a job). The batch then fails with db::Error of kind Cancelled; the connection stays usable.
    virtual void interrupt() {}

    bool inTransaction() const { return transactionDepth_ > 0; }
    // True while no other connection can write until this one's transaction ends (SQLite's
    // BEGIN IMMEDIATE); new keys can then be numbered by the writer instead of the server.
    virtual bool writesAlone() const { return false; }

protected:
    Connection() = default;
    virtual void beginTransaction() = 0;
    virtual void commitTransaction() = 0;
    virtual void rollbackTransaction() = 0;

private:
    friend class Transaction;
    int transactionDepth_ = 0;
    bool rollbackOnly_ = false;
    QString populationDatabase_; // empty: srz3 as the catalogue writes it
};

// Rolls back unless committed. A transaction opened inside another joins it; rolling back the
// inner one makes the outer one roll back too.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void rollback();

private:
    void end(bool commit);
    Connection& connection_;
    bool open_ = true;
};

// Opens a connection. SQLite: the file must exist unless `create` is set. Throws db::Error.
std::unique_ptr<Connection> connect(const ConnectionSettings& settings, bool create = false);

} // namespace db
