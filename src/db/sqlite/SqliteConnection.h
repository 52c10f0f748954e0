#pragma once

#include "db/Connection.h"

#include <QDeadlineTimer>
#include <atomic>
#include <functional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

// The embedded engine: one database file, with the side databases MTR and srz3 as files beside it
// ("name.MTR.ext", "name.srz3.ext") attached under those names.
class SqliteConnection : public Connection {
public:
    // Throws db::Error: a missing file (unless `create`), a file that is not a database.
    static std::unique_ptr<SqliteConnection> open(const QString& path, bool create = false);
    ~SqliteConnection() override;

    Dialect dialect() const override { return Dialect::Sqlite; }
    bool writesAlone() const override { return inTransaction(); }
    QString description() const override { return path_; }
    std::vector<ResultSet> executeBatch(const QString& sql, const Params& params = {},
                                        int timeoutSeconds = kDefaultTimeoutSeconds) override;

    void stream(const QString& sql, const Params& params, int timeoutSeconds, RowSink& sink) override;
    // A second connection to the same file (and its side files).
    Opener opener() const override;

    std::unique_ptr<PreparedStatement> prepare(const QString& sql) override;
    void interrupt() override;

    const QString& path() const { return path_; }
    static QString sidePath(const QString& mainPath, const QString& side);
    static QStringList sideDatabases() { return {QStringLiteral("MTR"), QStringLiteral("srz3")}; }
    // Attaches the side files that exist and are not attached yet.
    void attachSideDatabases();

    bool registerFunction(const QString& name, int argumentCount, ScalarFunction f) override;

protected:
    void beginTransaction() override;
    void commitTransaction() override;
    void rollbackTransaction() override;

private:
    SqliteConnection(sqlite3* db, QString path);
    static int onProgress(void* self);
    [[noreturn]] void fail(int rc, int timeoutSeconds) const;
    void bindAll(sqlite3_stmt* stmt, const Params& params, std::vector<QByteArray>& keep);
    ResultSet runStatement(sqlite3_stmt* stmt, const Params& params, int timeoutSeconds);
    void streamStatement(sqlite3_stmt* stmt, int timeoutSeconds, RowSink& sink);
    void eachStatement(const QString& sql, int seconds, const std::function<bool(sqlite3_stmt*)>& step);
    void startBatch(int seconds);
    struct Shape; // a statement's result columns, learnt once for a prepared statement
    ResultSet collect(sqlite3_stmt* stmt, int timeoutSeconds, Shape* shape = nullptr);
    friend class SqlitePrepared;
    void simple(const char* sql);

    sqlite3* db_;
    QString path_;
    QDeadlineTimer deadline_;
    std::atomic<bool> cancelled_{false};
    const RowSink* sink_ = nullptr; // the stream running now, asked by the progress handler
};

} // namespace db
