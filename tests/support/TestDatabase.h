#pragma once

#include "db/Connection.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
// Engine parameters print as their names in the test list.
#include "QtPrinters.h"

namespace testing_support {

// The engines the database tests run on. By default both: "sqlite" (the embedded engine) and
// "odbc" (the ODBC engine over the SQLite ODBC driver). KORVALIS_TEST_ENGINE narrows the list
// ("sqlite", "odbc"); KORVALIS_TEST_ODBC gives the ODBC engine a real server instead, e.g.
//   KORVALIS_TEST_ODBC='Driver=FreeTDS;Server=host;Database=korvalis_test;UID=…;PWD=…'
QStringList testEngines();

// A connection to a fresh, empty SQLite file in `dir`, natively ("sqlite") or through the SQLite
// ODBC driver (any other engine), never a server: tests that make their own tables on every
// engine take a KorvalisDatabase without the schema instead, which lives in its own database.
std::unique_ptr<db::Connection> openEmpty(const QString& engine, const QTemporaryDir& dir);

// A new Korvalis database (the real schema) as a SQLite file in `dir`; returns its path.
QString createKorvalisFile(const QTemporaryDir& dir, const QString& name = QStringLiteral("korvalis.db"));

// A Korvalis database (the real schema) for a test, on the engine named as in testEngines():
// a SQLite file opened natively or through the SQLite ODBC driver, or, with KORVALIS_TEST_ODBC,
// a database of its own on that server, dropped again at the end.
class KorvalisDatabase {
public:
    // `schema` false: an empty database.
    KorvalisDatabase(const QString& engine, const QTemporaryDir& dir, bool schema = true);
    ~KorvalisDatabase();
    db::Connection& connection() { return *connection_; }
    // Inserts a row and returns its generated key.
    qint64 insert(const QString& sql, const db::Params& params = {});
    // The korvalis-cli options that open this same database.
    QStringList commandLineOptions() const;
    // A second connection to this same database, as another workstation would open it.
    std::unique_ptr<db::Connection> openAnother() const;

    // The population register (srz3): on a server each test database has one of its own.
    // A table of it as plain SQL names it on this engine.
    QString srz3Table(const QString& table) const;
    // Attached through the SQLite ODBC driver as the embedded engine attaches it (once).
    void attachSrz3();
    // Detached, or dropped on a server: the register is missing.
    void removeSrz3();

private:
    std::unique_ptr<db::Connection> connection_;
    QString serverDatabase_; // set when the database lives on a server
    QString srz3Database_;   // its population register there
    QString file_;           // the SQLite file otherwise
    bool throughOdbc_ = false;
};

// What a T-SQL engine under test may lack, so that a test skips with the reason instead of failing.
enum class Feature {
    CancelRunningStatement, // stopping a statement that runs past its time-out
    IndexStatistics,        // sys.dm_db_index_physical_stats and the index statistics views
    NestedForXml,           // FOR XML PATH inlining a nested FOR XML ... TYPE subquery
};
// Why the connection's engine lacks the feature (to print with GTEST_SKIP), or empty when it has it.
QString missingFeature(db::Connection& connection, Feature feature);

// Inserts a row and returns its generated key.
qint64 insertRow(db::Connection& connection, const QString& sql, const db::Params& params = {});

// The register tables, parents first.
QStringList registerTables();
// Rows per table: compared before and after, it shows a failure left nothing behind.
QMap<QString, qint64> rowCounts(db::Connection& connection, const QStringList& tables = registerTables());

// The ODBC connection string of the SQLite ODBC driver for a file.
QString sqliteOdbcString(const QString& file);

} // namespace testing_support
