#pragma once

#include "db/Connection.h"

#include <mutex>

namespace db {

struct OdbcHandles;

// SQL Server (or any ODBC data source) through the platform's ODBC driver manager.
class OdbcConnection : public Connection {
public:
    // Throws db::Error with the driver's text; the connection string never appears in it.
    static std::unique_ptr<OdbcConnection> open(const QString& connectionString, const ConnectionSettings& settings);
    ~OdbcConnection() override;

    Dialect dialect() const override { return dialect_; }
    QString description() const override { return description_; }
    std::vector<ResultSet> executeBatch(const QString& sql, const Params& params = {},
                                        int timeoutSeconds = kDefaultTimeoutSeconds) override;

    void stream(const QString& sql, const Params& params, int timeoutSeconds, RowSink& sink) override;
    // The same connection string; the database this one uses now (after a USE) is kept.
    Opener opener() const override;

    std::unique_ptr<PreparedStatement> prepare(const QString& sql) override;
    void interrupt() override;

    // What the driver says it is talking to, e.g. "Microsoft SQL Server" or "SQLite".
    QString dbmsName() const;

protected:
    void beginTransaction() override;
    void commitTransaction() override;
    void rollbackTransaction() override;

private:
    explicit OdbcConnection(std::unique_ptr<OdbcHandles> handles);
    void endTransaction(bool commit);
    std::vector<ResultSet> executeOne(const QString& sql, const Params& params, int timeoutSeconds,
                                      RowSink* sink = nullptr);

    std::unique_ptr<OdbcHandles> h_;
    Dialect dialect_ = Dialect::SqlServer;
    QString description_;
    QString connectionString_; // for reopen(); never shown
    ConnectionSettings settings_;
    // The statement running now, for interrupt() from another thread.
    std::mutex runningMutex_;
    void* running_ = nullptr;
    bool cancelled_ = false;
};

} // namespace db
