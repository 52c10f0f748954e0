#include "db/sqlite/SqliteConnection.h"

#include "db/sqlite/ExactSum.h"
#include "db/sqlite/UnicodeLike.h"

#include "db/ColumnTypes.h"
#include "db/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <sqlite3.h>

namespace db {

namespace {

using core::Value;

QDate dateArg(sqlite3_value* v)
{
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return core::parseDateTime(QString::fromUtf8(text)).date();
}

// age(birth, on_date): whole years, as the server function of the same name.
void ageFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const QDate birth = dateArg(argv[0]);
    const QDate on = dateArg(argv[1]);
    if (!birth.isValid() || !on.isValid()) {
        sqlite3_result_null(ctx);
        return;
    }
    int years = on.year() - birth.year();
    if (on.month() < birth.month() || (on.month() == birth.month() && on.day() < birth.day()))
        --years;
    sqlite3_result_int(ctx, years);
}

// Texts go in without a copy inside SQLite: `text` holds the bytes until the statement has run.
void bindCell(sqlite3_stmt* stmt, int index, const Cell& v, const QByteArray& text)
{
    switch (v.kind) {
    case Cell::Kind::Null: sqlite3_bind_null(stmt, index); break;
    case Cell::Kind::Integer: sqlite3_bind_int64(stmt, index, v.integer); break;
    case Cell::Kind::Real: sqlite3_bind_double(stmt, index, v.real); break;
    case Cell::Kind::Text: sqlite3_bind_text(stmt, index, text.constData() + v.integer, v.size, SQLITE_STATIC); break;
    case Cell::Kind::Blob: sqlite3_bind_blob(stmt, index, text.constData() + v.integer, v.size, SQLITE_STATIC); break;
    }
}

// A value in the form cellOf() gives it (decimals as exact text); `keep` holds its bytes.
void bind(sqlite3_stmt* stmt, int index, const Value& v, std::vector<QByteArray>& keep)
{
    keep.emplace_back();
    const Cell c = cellOf(v, keep.back());
    bindCell(stmt, index, c, keep.back());
}

QString columnText(sqlite3_stmt* stmt, int i)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt, i));
}

// A decimal read straight from the engine's text, without a string of our own: a register has millions.
Value decimalFromColumn(sqlite3_stmt* stmt, int i, int scale)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
    const QByteArrayView bytes(text, sqlite3_column_bytes(stmt, i));
    const auto d = core::Decimal::parse(bytes);
    if (!d)
        return Value(QString::fromUtf8(bytes));
    const auto r = scale < 0 ? d : d->rescaled(scale);
    return r ? Value(*r) : Value(*d);
}

Value readValue(sqlite3_stmt* stmt, int i, const DeclaredType& declared)
{
    using T = Value::Type;
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: {
        const qint64 n = sqlite3_column_int64(stmt, i);
        if (declared.type == T::Decimal) {
            const auto r = core::Decimal::fromInteger(n).rescaled(declared.scale < 0 ? 0 : declared.scale);
            return r ? Value(*r) : Value(core::Decimal::fromInteger(n));
        }
        return Value(n);
    }
    case SQLITE_FLOAT:
        // SQLite prints a real with 15 significant digits: exact for every numeric(15,2) amount.
        if (declared.type == T::Decimal)
            return decimalFromColumn(stmt, i, declared.scale);
        return Value(sqlite3_column_double(stmt, i));
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, i));
        return Value(QByteArray(data, sqlite3_column_bytes(stmt, i)));
    }
    default: {
        if (declared.type == T::Decimal)
            return decimalFromColumn(stmt, i, declared.scale);
        const QString text = columnText(stmt, i);
        if (declared.type == T::DateTime) {
            const QDateTime dt = core::parseDateTime(text);
            return dt.isValid() ? Value(dt) : Value(text);
        }
        return Value(text);
    }
    }
}

Value argumentValue(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: return Value(qint64(sqlite3_value_int64(v)));
    case SQLITE_FLOAT: return Value(sqlite3_value_double(v));
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return Value(QString::fromUtf8(text, sqlite3_value_bytes(v)));
    }
    }
}

void setResult(sqlite3_context* ctx, const Value& v)
{
    switch (v.type()) {
    case Value::Type::Null: sqlite3_result_null(ctx); break;
    case Value::Type::Integer: sqlite3_result_int64(ctx, v.toInteger()); break;
    case Value::Type::Double: sqlite3_result_double(ctx, v.toDouble()); break;
    case Value::Type::Bytes: {
        const QByteArray b = v.toBytes();
        sqlite3_result_blob64(ctx, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray t = v.type() == Value::Type::DateTime ? dateTimeText(v.toDateTime()).toUtf8()
                                                               : v.toText().toUtf8();
        sqlite3_result_text64(ctx, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    }
}

void callScalar(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const auto& f = *static_cast<const SqliteConnection::ScalarFunction*>(sqlite3_user_data(ctx));
    std::vector<Value> args;
    args.reserve(std::size_t(argc));
    for (int i = 0; i < argc; ++i)
        args.push_back(argumentValue(argv[i]));
    try {
        setResult(ctx, f(args));
    } catch (const core::Error& e) {
        sqlite3_result_error(ctx, e.message().toUtf8().constData(), -1);
    }
}

void dropScalar(void* p)
{
    delete static_cast<SqliteConnection::ScalarFunction*>(p);
}

} // namespace

bool SqliteConnection::registerFunction(const QString& name, int argumentCount, ScalarFunction f)
{
    auto* held = new ScalarFunction(std::move(f));
    const int rc = sqlite3_create_function_v2(db_, name.toUtf8().constData(), argumentCount, SQLITE_UTF8, held,
                                              &callScalar, nullptr, nullptr, &dropScalar);
    if (rc != SQLITE_OK)
        fail(rc, 0); // SQLite has already released `held` through dropScalar
    return true;
}

SqliteConnection::SqliteConnection(sqlite3* db, QString path) : db_(db), path_(std::move(path)) {}

SqliteConnection::~SqliteConnection()
{
    sqlite3_close_v2(db_);
}

std::unique_ptr<SqliteConnection> SqliteConnection::open(const QString& path, bool create)
{
    if (path.trimmed().isEmpty())
        throw Error(Error::Kind::Connection, QStringLiteral("не указан файл базы данных"));
    const QString native = QDir::toNativeSeparators(path);
    if (!create && !QFileInfo::exists(path))
        throw Error(Error::Kind::Connection, QStringLiteral("файл базы данных не найден: %1").arg(native));
    sqlite3* db = nullptr;
    // One thread uses a connection: SQLite's own locking per call is not needed.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw Error(Error::Kind::Connection, QStringLiteral("%1: %2").arg(native, text), rc);
    }
    std::unique_ptr<SqliteConnection> c(new SqliteConnection(db, path));
    sqlite3_extended_result_codes(db, 1);
    sqlite3_progress_handler(db, 10000, &SqliteConnection::onProgress, c.get());
    sqlite3_create_function_v2(db, "age", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &ageFunction, nullptr,
                               nullptr, nullptr);
    registerExactSum(db);    // money sums exact, as SUM over numeric is on SQL Server
    registerUnicodeLike(db); // LIKE folds Cyrillic case, as SQL Server's collation does
    try {
        // Reading the schema is what tells a database from any other file.
        c->executeBatch(QStringLiteral("PRAGMA foreign_keys=ON; SELECT count(*) FROM sqlite_master;"));
        // Statement journals in memory, a page cache that holds a load's dirty index pages and a
        // memory map for the rest: a register's load writes hundreds of thousands of rows in one
        // transaction into indexes that grow with every register kept, and a small cache makes
        // each load dearer than the one before. NORMAL is safe with the write-ahead log.
        c->executeBatch(QStringLiteral("PRAGMA temp_store=MEMORY; PRAGMA cache_size=-1048576; PRAGMA "
                                       "mmap_size=1073741824; PRAGMA synchronous=NORMAL;"));
        if (create)
            c->executeBatch(QStringLiteral("PRAGMA journal_mode=WAL;")); // kept in the file: several programs share it
        c->attachSideDatabases();
    } catch (const Error& e) {
        throw Error(Error::Kind::Connection, QStringLiteral("%1: %2").arg(native, e.serverText()), e.nativeCode());
    }
    return c;
}

QString SqliteConnection::sidePath(const QString& mainPath, const QString& side)
{
    const QFileInfo info(mainPath);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    return info.dir().filePath(info.completeBaseName() + QLatin1Char('.') + side + suffix);
}

void SqliteConnection::attachSideDatabases()
{
    const ResultSet attached = query(QStringLiteral("PRAGMA database_list"));
    for (const QString& side : sideDatabases()) {
        bool present = false;
        for (int r = 0; r < attached.rowCount(); ++r)
            present = present || attached.value(r, u"name").toText().compare(side, Qt::CaseInsensitive) == 0;
        const QString file = sidePath(path_, side);
        if (!present && QFileInfo::exists(file))
            exec(QStringLiteral("ATTACH DATABASE :FILE AS ") + side, {{QStringLiteral("FILE"), file}});
    }
}

int SqliteConnection::onProgress(void* self)
{
    auto* c = static_cast<SqliteConnection*>(self);
    if (c->sink_ && c->sink_->stopped())
        c->cancelled_ = true;
    return c->cancelled_ || c->deadline_.hasExpired() ? 1 : 0;
}

void SqliteConnection::fail(int rc, int timeoutSeconds) const
{
    const QString text = QString::fromUtf8(sqlite3_errmsg(db_));
    if ((rc & 0xFF) == SQLITE_INTERRUPT && cancelled_)
        throw Error(Error::Kind::Cancelled, QStringLiteral("запрос остановлен пользователем"), rc);
    if ((rc & 0xFF) == SQLITE_INTERRUPT && deadline_.hasExpired())
        throw Error(Error::Kind::Timeout, QStringLiteral("запрос не выполнен за %1 с").arg(timeoutSeconds), rc);
    if ((rc & 0xFF) == SQLITE_BUSY)
        throw Error(Error::Kind::Timeout, QStringLiteral("база данных занята другой программой (%1)").arg(text), rc);
    throw Error(Error::Kind::General, text, rc);
}

void SqliteConnection::interrupt()
{
    // The progress handler sees the flag even when no statement is running yet.
    cancelled_ = true;
    sqlite3_interrupt(db_);
}

void SqliteConnection::startBatch(int seconds)
{
    deadline_ = QDeadlineTimer(qint64(seconds) * 1000);
    sqlite3_busy_timeout(db_, seconds * 1000);
    cancelled_ = false;
}

// Prepares the statements of a batch one after another and hands each to the given step, which
// returns false to leave the rest unrun; every statement is finalised whatever the step does.
void SqliteConnection::eachStatement(const QString& sql, int seconds, const std::function<bool(sqlite3_stmt*)>& step)
{
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = utf8.constData();
    const char* end = tail + utf8.size();
    while (tail < end) {
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare_v2(db_, tail, int(end - tail), &stmt, &tail);
        if (rc != SQLITE_OK)
            fail(rc, seconds);
        if (!stmt)
            continue; // only blanks or comments were left
        const auto finalize = qScopeGuard([stmt] { sqlite3_finalize(stmt); });
        if (!step(stmt))
            return;
    }
}

std::vector<ResultSet> SqliteConnection::executeBatch(const QString& sql, const Params& params, int timeoutSeconds)
{
    const int seconds = timeoutSeconds > 0 ? timeoutSeconds : kDefaultTimeoutSeconds;
    startBatch(seconds);
    std::vector<ResultSet> results;
    eachStatement(sql, seconds, [&](sqlite3_stmt* stmt) {
        results.push_back(runStatement(stmt, params, seconds));
        return true;
    });
    deadline_ = QDeadlineTimer(QDeadlineTimer::Forever);
    return results;
}

void SqliteConnection::stream(const QString& sql, const Params& params, int timeoutSeconds, RowSink& sink)
{
    const int seconds = timeoutSeconds > 0 ? timeoutSeconds : kDefaultTimeoutSeconds;
    startBatch(seconds);
    sink_ = &sink;
    const auto done = qScopeGuard([this] {
        sink_ = nullptr;
        deadline_ = QDeadlineTimer(QDeadlineTimer::Forever);
    });
    if (sink.stopped())
        return;
    bool streamed = false;
    eachStatement(sql, seconds, [&](sqlite3_stmt* stmt) {
        if (streamed || sqlite3_column_count(stmt) == 0) {
            runStatement(stmt, params, seconds);
            return true;
        }
        std::vector<QByteArray> keep;
        bindAll(stmt, params, keep);
        streamStatement(stmt, seconds, sink);
        streamed = true;
        return !sink.stopped();
    });
}

void SqliteConnection::streamStatement(sqlite3_stmt* stmt, int timeoutSeconds, RowSink& sink)
{
    const int count = sqlite3_column_count(stmt);
    QList<Column> columns;
    QList<DeclaredType> declared;
    for (int i = 0; i < count; ++i) {
        const DeclaredType d = declaredType(QString::fromUtf8(sqlite3_column_decltype(stmt, i)));
        declared.append(d);
        columns.append({QString::fromUtf8(sqlite3_column_name(stmt, i)), d.type, d.scale, d.known});
    }
    sink.columns(columns);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<Value> row;
        row.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i)
            row.push_back(readValue(stmt, i, declared[i]));
        if (!sink.row(std::move(row)))
            return;
    }
    if (rc != SQLITE_DONE)
        fail(rc, timeoutSeconds);
}

Connection::Opener SqliteConnection::opener() const
{
    return [path = path_]() -> std::unique_ptr<Connection> { return open(path); };
}

void SqliteConnection::bindAll(sqlite3_stmt* stmt, const Params& params, std::vector<QByteArray>& keep)
{
    for (int i = 1; i <= sqlite3_bind_parameter_count(stmt); ++i) {
        const char* name = sqlite3_bind_parameter_name(stmt, i);
        const QString n = name ? QString::fromUtf8(name) : QString();
        if (!n.startsWith(QLatin1Char(':')))
            throw Error(Error::Kind::Parameter, QStringLiteral("параметры пишутся как :ИМЯ, а не «%1»").arg(n));
        const Value* v = params.find(n);
        if (!v)
            throw Error(Error::Kind::Parameter, QStringLiteral("не задано значение параметра %1").arg(n));
        bind(stmt, i, *v, keep);
    }
}

ResultSet SqliteConnection::runStatement(sqlite3_stmt* stmt, const Params& params, int timeoutSeconds)
{
    std::vector<QByteArray> keep;
    bindAll(stmt, params, keep);
    return collect(stmt, timeoutSeconds);
}

struct SqliteConnection::Shape {
    bool known = false;
    QList<Column> columns;
    QList<DeclaredType> declared;
};

ResultSet SqliteConnection::collect(sqlite3_stmt* stmt, int timeoutSeconds, Shape* cached)
{
    const int count = sqlite3_column_count(stmt);
    Shape local;
    Shape& shape = cached ? *cached : local;
    if (!shape.known) {
        for (int i = 0; i < count; ++i) {
            const DeclaredType d = declaredType(QString::fromUtf8(sqlite3_column_decltype(stmt, i)));
            shape.declared.append(d);
            shape.columns.append({QString::fromUtf8(sqlite3_column_name(stmt, i)), d.type, d.scale});
        }
        shape.known = true;
    }
    const QList<DeclaredType>& declared = shape.declared;
    ResultSet result(shape.columns);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<Value> row;
        row.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i)
            row.push_back(readValue(stmt, i, declared[i]));
        result.appendRow(std::move(row));
    }
    if (rc != SQLITE_DONE)
        fail(rc, timeoutSeconds);
    if (count == 0)
        result.setRowsAffected(sqlite3_changes64(db_));
    // An expression column has no declared type: name it after its first value.
    for (int i = 0; i < count; ++i) {
        for (int r = 0; !declared[i].known && r < result.rowCount(); ++r) {
            if (!result.value(r, i).isNull()) {
                result.setColumnType(i, result.value(r, i).type());
                break;
            }
        }
    }
    return result;
}

class SqlitePrepared : public PreparedStatement {
public:
    SqlitePrepared(SqliteConnection& c, sqlite3_stmt* stmt) : c_(c), stmt_(stmt)
    {
        for (int i = 1; i <= sqlite3_bind_parameter_count(stmt); ++i) {
            const char* name = sqlite3_bind_parameter_name(stmt, i);
            const QString n = name ? QString::fromUtf8(name).mid(1).toUpper() : QString();
            if (!parameters_.contains(n))
                parameters_.append(n);
            slot_.push_back(int(parameters_.indexOf(n)));
        }
    }
    ~SqlitePrepared() override { sqlite3_finalize(stmt_); }

    ResultSet run(const std::vector<Value>& values) override
    {
        if (values.size() != std::size_t(parameters_.size()))
            throw Error(Error::Kind::Parameter, QStringLiteral("ожидалось значений: %1").arg(parameters_.size()));
        sqlite3_reset(stmt_);
        keep_.clear();
        for (std::size_t i = 0; i < slot_.size(); ++i)
            bind(stmt_, int(i) + 1, values[std::size_t(slot_[i])], keep_);
        c_.deadline_ = QDeadlineTimer(qint64(kDefaultTimeoutSeconds) * 1000);
        ResultSet r = c_.collect(stmt_, kDefaultTimeoutSeconds, &shape_);
        sqlite3_reset(stmt_);
        return r;
    }

    void runCells(const Cell* cells, const QByteArray& text) override
    {
        sqlite3_reset(stmt_);
        for (std::size_t i = 0; i < slot_.size(); ++i)
            bindCell(stmt_, int(i) + 1, cells[slot_[i]], text);
        c_.deadline_ = QDeadlineTimer(qint64(kDefaultTimeoutSeconds) * 1000);
        c_.collect(stmt_, kDefaultTimeoutSeconds, &shape_);
        sqlite3_reset(stmt_);
    }

private:
    SqliteConnection& c_;
    sqlite3_stmt* stmt_;
    std::vector<int> slot_; // placeholder index - 1 -> position in parameters()
    SqliteConnection::Shape shape_;
    std::vector<QByteArray> keep_; // bound texts, alive until the next run
};

std::unique_ptr<PreparedStatement> SqliteConnection::prepare(const QString& sql)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db_, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                                      nullptr);
    if (rc != SQLITE_OK)
        fail(rc, kDefaultTimeoutSeconds);
    if (!stmt)
        throw Error(Error::Kind::General, QStringLiteral("пустой запрос"));
    return std::make_unique<SqlitePrepared>(*this, stmt);
}

void SqliteConnection::simple(const char* sql)
{
    executeBatch(QString::fromLatin1(sql));
}

void SqliteConnection::beginTransaction()
{
    simple("BEGIN IMMEDIATE");
}

void SqliteConnection::commitTransaction()
{
    simple("COMMIT");
}

void SqliteConnection::rollbackTransaction()
{
    simple("ROLLBACK");
}

} // namespace db
