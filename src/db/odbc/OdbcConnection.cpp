#include "db/odbc/OdbcConnection.h"

#include "db/ColumnTypes.h"
#include "db/odbc/OdbcApi.h"
#include "db/odbc/OdbcArrays.h"
#include "db/odbc/OdbcFetch.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace db {

using core::Value;

using namespace odbc;

struct OdbcHandles {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    ~OdbcHandles()
    {
        if (connected)
            SQLDisconnect(dbc);
        if (dbc != SQL_NULL_HDBC)
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        if (env != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
};

namespace {

QString infoText(SQLHDBC dbc, SQLUSMALLINT what)
{
    SQLWCHAR buffer[512] = {};
    SQLSMALLINT length = 0;
    if (!succeeded(SQLGetInfoW(dbc, what, buffer, sizeof(buffer), &length)))
        return {};
    return fromWide(buffer, qMin<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), 511));
}

class Statement {
public:
    explicit Statement(SQLHDBC dbc)
    {
        if (!succeeded(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h)))
            fail(SQL_HANDLE_DBC, dbc, Error::Kind::General, QStringLiteral("не удалось создать запрос"));
    }
    ~Statement() { SQLFreeHandle(SQL_HANDLE_STMT, h); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    SQLHSTMT h = SQL_NULL_HSTMT;
};

// Cancels the statement if it runs past its time-out: a driver that ignores the query time-out
// attribute is still stopped.
class Watchdog {
public:
    Watchdog(SQLHSTMT stmt, int seconds)
        : thread_([this, stmt, seconds] {
            std::unique_lock lock(mutex_);
            if (!done_.wait_for(lock, std::chrono::seconds(seconds) + std::chrono::milliseconds(500),
                                [this] { return finished_; })) {
                fired_ = true;
                SQLCancel(stmt);
            }
        })
    {
    }
    ~Watchdog() { stop(); }
    void stop()
    {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }
    bool fired() const { return fired_; }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    bool fired_ = false;
    std::thread thread_;
};

struct ParamBuffer {
    SQLLEN indicator = 0;
    qint64 integer = 0;
    double real = 0;
    SQL_TIMESTAMP_STRUCT timestamp{};
    QByteArray bytes;
    QString text;
};

void bindParameter(SQLHSTMT h, SQLUSMALLINT index, const Value& v, ParamBuffer& b)
{
    BindType t = bindType(v.type());
    SQLPOINTER data = nullptr;
    SQLLEN length = 0;
    switch (v.type()) {
    case Value::Type::Null:
        b.bytes = QByteArray(1, '\0');
        data = b.bytes.data();
        b.indicator = SQL_NULL_DATA;
        break;
    case Value::Type::Integer:
        b.integer = v.toInteger();
        data = &b.integer;
        break;
    case Value::Type::Decimal: {
        const core::Decimal d = v.toDecimal();
        b.bytes = d.toString().toLatin1();
        qsizetype precision = b.bytes.size() - (b.bytes.contains('-') ? 1 : 0) - (b.bytes.contains('.') ? 1 : 0);
        t.size = SQLULEN(qBound(qsizetype(1), qMax(precision, qsizetype(d.scale() + 1)), qsizetype(38)));
        t.digits = SQLSMALLINT(d.scale());
        data = b.bytes.data();
        length = b.bytes.size();
        b.indicator = length;
        break;
    }
    case Value::Type::Double:
        b.real = v.toDouble();
        data = &b.real;
        break;
    case Value::Type::Text:
        b.text = v.toText();
        t = sizedFor(Value::Type::Text, b.text.size());
        data = const_cast<SQLWCHAR*>(wide(b.text));
        length = SQLLEN(b.text.size() * qsizetype(sizeof(SQLWCHAR)));
        b.indicator = length;
        break;
    case Value::Type::DateTime:
        b.timestamp = timestampOf(v.toDateTime());
        data = &b.timestamp;
        break;
    case Value::Type::Bytes:
        b.bytes = v.toBytes();
        t = sizedFor(Value::Type::Bytes, b.bytes.size());
        data = b.bytes.data();
        length = b.bytes.size();
        b.indicator = length;
        break;
    }
    const SQLRETURN rc = SQLBindParameter(h, index, SQL_PARAM_INPUT, t.cType, t.sqlType, t.size, t.digits, data, length,
                                          &b.indicator);
    if (!succeeded(rc))
        fail(SQL_HANDLE_STMT, h, Error::Kind::Parameter, QStringLiteral("не удалось передать параметр %1").arg(index));
}

// Every result of an executed statement; `check` turns an error return into an exception.
// With a sink, the first result with columns goes to it; its stop drops the rest of the batch.
template <typename Check>
std::vector<ResultSet> collectResults(SQLHSTMT h, SQLRETURN rc, Check check, RowSink* sink = nullptr)
{
    std::vector<ResultSet> results;
    check(rc);
    while (rc != SQL_NO_DATA) {
        SQLSMALLINT count = 0;
        check(SQLNumResultCols(h, &count));
        if (count > 0 && sink) {
            // A stop leaves the rest of the result to the statement's release, which comes after
            // interrupt() can no longer reach the statement.
            if (!fetchRows(h, count, *std::exchange(sink, nullptr)))
                return results;
        } else if (count > 0) {
            results.push_back(fetchResult(h, count));
        } else {
            SQLLEN changed = -1;
            SQLRowCount(h, &changed);
            ResultSet r;
            r.setRowsAffected(changed);
            results.push_back(std::move(r));
        }
        rc = SQLMoreResults(h);
        check(rc);
    }
    return results;
}

void throwStatementError(SQLHSTMT h, int timeoutSeconds)
{
    throw errorFrom(diagnostic(SQL_HANDLE_STMT, h), Error::Kind::General, QStringLiteral("запрос не выполнен"),
                    timeoutSeconds);
}

// Prepared once; the query time-out attribute bounds each run (no watchdog thread per row).
class OdbcPrepared : public PreparedStatement {
public:
    OdbcPrepared(SQLHDBC dbc, const QString& sql) : stmt_(dbc)
    {
        const PositionalStatement ps = toPositional(sql);
        for (const QString& n : ps.names) {
            const QString upper = n.toUpper();
            if (!parameters_.contains(upper))
                parameters_.append(upper);
            slot_.push_back(int(parameters_.indexOf(upper)));
        }
        SQLSetStmtAttr(stmt_.h, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(kDefaultTimeoutSeconds)),
                       0);
        if (!succeeded(SQLPrepareW(stmt_.h, const_cast<SQLWCHAR*>(wide(ps.text)), SQL_NTS)))
            throwStatementError(stmt_.h, kDefaultTimeoutSeconds);
    }

    ResultSet run(const std::vector<Value>& values) override
    {
        if (values.size() != std::size_t(parameters_.size()))
            throw Error(Error::Kind::Parameter, QStringLiteral("ожидалось значений: %1").arg(parameters_.size()));
        SQLFreeStmt(stmt_.h, SQL_CLOSE);
        SQLFreeStmt(stmt_.h, SQL_RESET_PARAMS);
        std::vector<ParamBuffer> buffers(slot_.size());
        for (std::size_t i = 0; i < slot_.size(); ++i)
            bindParameter(stmt_.h, SQLUSMALLINT(i + 1), values[std::size_t(slot_[i])], buffers[i]);
        auto check = [this](SQLRETURN rc) {
            if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE)
                throwStatementError(stmt_.h, kDefaultTimeoutSeconds);
        };
        std::vector<ResultSet> results = collectResults(stmt_.h, SQLExecute(stmt_.h), check);
        for (ResultSet& r : results) {
            if (r.hasColumns())
                return std::move(r);
        }
        return results.empty() ? ResultSet() : std::move(results.front());
    }

    void runMany(const std::vector<std::vector<Value>>& rows) override
    {
        if (rows.size() < 2) {
            PreparedStatement::runMany(rows);
            return;
        }
        SQLFreeStmt(stmt_.h, SQL_CLOSE);
        SQLFreeStmt(stmt_.h, SQL_RESET_PARAMS);
        // Back to one row per execution whatever happens here.
        struct OneRow {
            SQLHSTMT h;
            ~OneRow()
            {
                SQLSetStmtAttr(h, SQL_ATTR_PARAMS_PROCESSED_PTR, nullptr, 0);
                SQLFreeStmt(h, SQL_RESET_PARAMS);
                SQLSetStmtAttr(h, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
            }
        } oneRow{stmt_.h};
        ParameterArrays arrays;
        if (!arrays.bind(stmt_.h, rows, slot_)) {
            SQLSetStmtAttr(stmt_.h, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
            PreparedStatement::runMany(rows);
            return;
        }
        auto check = [this](SQLRETURN rc) {
            if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE)
                throwStatementError(stmt_.h, kDefaultTimeoutSeconds);
        };
        collectResults(stmt_.h, SQLExecute(stmt_.h), check);
        SQLSetStmtAttr(stmt_.h, SQL_ATTR_PARAMS_PROCESSED_PTR, nullptr, 0);
        if (arrays.processed() != rows.size())
            throw Error(Error::Kind::General,
                        QStringLiteral("записано строк: %1 из %2").arg(arrays.processed()).arg(rows.size()));
    }

private:
    Statement stmt_;
    std::vector<int> slot_;
};

} // namespace

std::unique_ptr<PreparedStatement> OdbcConnection::prepare(const QString& sql)
{
    return std::make_unique<OdbcPrepared>(h_->dbc, sql);
}

OdbcConnection::OdbcConnection(std::unique_ptr<OdbcHandles> handles) : h_(std::move(handles)) {}

OdbcConnection::~OdbcConnection() = default;

std::unique_ptr<OdbcConnection> OdbcConnection::open(const QString& connectionString,
                                                     const ConnectionSettings& settings)
{
    auto h = std::make_unique<OdbcHandles>();
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h->env)))
        throw Error(Error::Kind::Connection, QStringLiteral("не удалось инициализировать ODBC"));
    SQLSetEnvAttr(h->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_DBC, h->env, &h->dbc)))
        fail(SQL_HANDLE_ENV, h->env, Error::Kind::Connection, QStringLiteral("не удалось инициализировать ODBC"));
    SQLSetConnectAttr(h->dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(30)), 0);
    SQLWCHAR out[1024];
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = SQLDriverConnectW(h->dbc, nullptr, const_cast<SQLWCHAR*>(wide(connectionString)), SQL_NTS, out,
                                           SQLSMALLINT(std::size(out)), &outLength, SQL_DRIVER_NOPROMPT);
    if (!succeeded(rc))
        fail(SQL_HANDLE_DBC, h->dbc, Error::Kind::Connection, QStringLiteral("соединение не установлено"));
    h->connected = true;
    std::unique_ptr<OdbcConnection> c(new OdbcConnection(std::move(h)));
    c->connectionString_ = connectionString;
    c->settings_ = settings;
    const QString dbms = c->dbmsName();
    c->dialect_ = dbms.contains(QLatin1String("SQLite"), Qt::CaseInsensitive) ? Dialect::Sqlite : Dialect::SqlServer;
    const QString server = settings.odbc.isEmpty() ? settings.server : infoText(c->h_->dbc, SQL_SERVER_NAME);
    const QString database = settings.odbc.isEmpty() ? settings.database : infoText(c->h_->dbc, SQL_DATABASE_NAME);
    c->description_ = server.isEmpty() ? database : server + QLatin1Char('/') + database;
    return c;
}

Connection::Opener OdbcConnection::opener() const
{
    SQLWCHAR buffer[256] = {};
    SQLINTEGER length = 0;
    QString catalog;
    if (succeeded(SQLGetConnectAttrW(h_->dbc, SQL_ATTR_CURRENT_CATALOG, buffer, sizeof(buffer), &length)) && length > 0)
        catalog = fromWide(buffer, qMin<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), 255));
    return [text = connectionString_, settings = settings_, catalog]() -> std::unique_ptr<Connection> {
        auto c = open(text, settings);
        // The database this one uses now (after a USE); a driver without catalogs refuses it.
        if (!catalog.isEmpty())
            SQLSetConnectAttrW(c->h_->dbc, SQL_ATTR_CURRENT_CATALOG, const_cast<SQLWCHAR*>(wide(catalog)),
                               SQLINTEGER(catalog.size() * qsizetype(sizeof(SQLWCHAR))));
        return c;
    };
}

void OdbcConnection::stream(const QString& sql, const Params& params, int timeoutSeconds, RowSink& sink)
{
    {
        std::lock_guard lock(runningMutex_);
        cancelled_ = false;
    }
    const QStringList pieces = dialect_ == Dialect::Sqlite ? splitStatements(sql) : QStringList{sql};
    // The first piece with a result streams; the pieces after it run as in a batch.
    struct Once : RowSink {
        RowSink& to;
        bool used = false;
        explicit Once(RowSink& s) : to(s) {}
        void columns(const QList<Column>& c) override { used = true, to.columns(c); }
        bool row(std::vector<Value>&& r) override { return to.row(std::move(r)); }
        bool stopped() const override { return to.stopped(); }
    } once(sink);
    for (const QString& piece : pieces) {
        executeOne(piece, params, timeoutSeconds, once.used ? nullptr : &once);
        if (sink.stopped())
            return;
    }
}

QString OdbcConnection::dbmsName() const
{
    return infoText(h_->dbc, SQL_DBMS_NAME);
}

std::vector<ResultSet> OdbcConnection::executeBatch(const QString& sql, const Params& params, int timeoutSeconds)
{
    if (dialect_ != Dialect::Sqlite) {
        {
            std::lock_guard lock(runningMutex_);
            cancelled_ = false;
        }
        return executeOne(sql, params, timeoutSeconds);
    }
    // SQLite's driver runs one statement per call.
    std::vector<ResultSet> results;
    {
        std::lock_guard lock(runningMutex_);
        cancelled_ = false;
    }
    for (const QString& piece : splitStatements(sql)) {
        std::vector<ResultSet> part = executeOne(piece, params, timeoutSeconds);
        std::move(part.begin(), part.end(), std::back_inserter(results));
    }
    return results;
}

std::vector<ResultSet> OdbcConnection::executeOne(const QString& sql, const Params& params, int timeoutSeconds,
                                                  RowSink* sink)
{
    const int seconds = timeoutSeconds > 0 ? timeoutSeconds : kDefaultTimeoutSeconds;
    const PositionalStatement ps = toPositional(sql);
    Statement stmt(h_->dbc);
    SQLSetStmtAttr(stmt.h, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(seconds)), 0);

    std::vector<ParamBuffer> buffers(std::size_t(ps.names.size()));
    for (qsizetype i = 0; i < ps.names.size(); ++i) {
        const Value* v = params.find(ps.names[i]);
        if (!v)
            throw Error(Error::Kind::Parameter, QStringLiteral("не задано значение параметра :%1").arg(ps.names[i]));
        bindParameter(stmt.h, SQLUSMALLINT(i + 1), *v, buffers[std::size_t(i)]);
    }

    Watchdog watchdog(stmt.h, seconds);
    {
        std::lock_guard lock(runningMutex_);
        // The sink's stop is set before interrupt() takes this lock: either it is seen here or the
        // statement is already running and interrupt() cancels it.
        if (cancelled_ || (sink && sink->stopped()))
            throw Error(Error::Kind::Cancelled, QStringLiteral("запрос остановлен пользователем"));
        running_ = stmt.h;
    }
    struct Running {
        OdbcConnection* c;
        ~Running()
        {
            std::lock_guard lock(c->runningMutex_);
            c->running_ = nullptr;
        }
    } running{this};
    auto check = [&](SQLRETURN rc) {
        if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE) {
            watchdog.stop();
            const Diagnostic d = diagnostic(SQL_HANDLE_STMT, stmt.h);
            bool cancelled = false;
            {
                std::lock_guard lock(runningMutex_);
                cancelled = cancelled_;
            }
            if (cancelled)
                throw Error(Error::Kind::Cancelled, QStringLiteral("запрос остановлен пользователем"), d.native,
                            d.state);
            throw errorFrom(d, Error::Kind::General, QStringLiteral("запрос не выполнен"), seconds, watchdog.fired());
        }
    };

    std::vector<ResultSet> results = collectResults(
        stmt.h, SQLExecDirectW(stmt.h, const_cast<SQLWCHAR*>(wide(ps.text)), SQL_NTS), check, sink);
    watchdog.stop();
    return results;
}

void OdbcConnection::interrupt()
{
    std::lock_guard lock(runningMutex_);
    cancelled_ = true;
    if (running_)
        SQLCancel(static_cast<SQLHSTMT>(running_));
}

void OdbcConnection::beginTransaction()
{
    if (!succeeded(
            SQLSetConnectAttr(h_->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
        fail(SQL_HANDLE_DBC, h_->dbc, Error::Kind::General, QStringLiteral("не удалось начать транзакцию"));
}

void OdbcConnection::endTransaction(bool commit)
{
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, h_->dbc, commit ? SQL_COMMIT : SQL_ROLLBACK);
    SQLSetConnectAttr(h_->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    if (!succeeded(rc))
        fail(SQL_HANDLE_DBC, h_->dbc, Error::Kind::General, QStringLiteral("не удалось завершить транзакцию"));
}

void OdbcConnection::commitTransaction()
{
    endTransaction(true);
}

void OdbcConnection::rollbackTransaction()
{
    endTransaction(false);
}

} // namespace db
