#include "TestDatabase.h"

#include "db/Error.h"
#include "db/Schema.h"

#include "db/sqlite/SqliteConnection.h"
#include <QRandomGenerator>
#include <QUuid>
#include <chrono>
#include <thread>

namespace testing_support {

QStringList testEngines()
{
    const QString only = qEnvironmentVariable("KORVALIS_TEST_ENGINE").trimmed().toLower();
    if (!only.isEmpty())
        return only.split(QLatin1Char(','), Qt::SkipEmptyParts);
    return {QStringLiteral("sqlite"), QStringLiteral("odbc")};
}

QString createKorvalisFile(const QTemporaryDir& dir, const QString& name)
{
    db::ConnectionSettings s;
    s.engine = db::Engine::Sqlite;
    s.database = dir.filePath(name);
    db::createDatabase(s);
    return s.database;
}

QStringList registerTables()
{
    return {QStringLiteral("FILES"),   QStringLiteral("PACIENT"),   QStringLiteral("Z_SL"),
            QStringLiteral("SLUCH"),   QStringLiteral("USL"),       QStringLiteral("SANK"),
            QStringLiteral("EKMP104"), QStringLiteral("ZGLV_PERS"), QStringLiteral("PERS")};
}

QMap<QString, qint64> rowCounts(db::Connection& connection, const QStringList& tables)
{
    QMap<QString, qint64> out;
    for (const QString& t : tables)
        out.insert(t, connection.query(QStringLiteral("SELECT count(*) AS n FROM ") + t).value(0, 0).toInteger());
    return out;
}

QString sqliteOdbcString(const QString& file)
{
    // This driver takes no braces around values; temporary paths hold no ";".
    return QStringLiteral("Driver=SQLite3;Database=%1;").arg(file);
}

std::unique_ptr<db::Connection> openEmpty(const QString& engine, const QTemporaryDir& dir)
{
    const QString file = dir.filePath(QStringLiteral("empty.db"));
    if (engine == QLatin1String("sqlite"))
        return db::SqliteConnection::open(file, true);
    db::SqliteConnection::open(file, true);
    db::ConnectionSettings s;
    s.odbc = sqliteOdbcString(file);
    return db::connect(s);
}

namespace {

// Creating and dropping databases changes the server's own catalogue; some engines (Babelfish)
// refuse two such changes at once ("tuple concurrently updated"), and two test programs may both
// find a side database missing. Each try starts afresh: a failed creation leaves nothing behind.
template <typename F>
void withCatalogueRetries(F f)
{
    for (int attempt = 1;; ++attempt) {
        try {
            f();
            return;
        } catch (const db::Error&) {
            if (attempt == 8)
                throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(QRandomGenerator::global()->bounded(50, 400)));
        }
    }
}

// KORVALIS_TEST_DATABASE_PREFIX: where several people share one server.
QString serverDatabaseName()
{
    const QString prefix = qEnvironmentVariableIsSet("KORVALIS_TEST_DATABASE_PREFIX")
                               ? qEnvironmentVariable("KORVALIS_TEST_DATABASE_PREFIX")
                               : QStringLiteral("korvalis_test_");
    return prefix + QUuid::createUuid().toString(QUuid::Id128).left(16);
}

} // namespace

KorvalisDatabase::KorvalisDatabase(const QString& engine, const QTemporaryDir& dir, bool schema)
{
    const QString server = qEnvironmentVariable("KORVALIS_TEST_ODBC");
    if (engine == QLatin1String("odbc") && !server.isEmpty()) {
        db::ConnectionSettings s;
        s.odbc = server;
        s.database = serverDatabaseName();
        if (schema) {
            s.srz3Database = s.database + QStringLiteral("_srz3");
            srz3Database_ = s.srz3Database;
            // KORVALIS_TEST_COLLATION="" for a server that only takes its own default collation.
            const QByteArray collation = qgetenv("KORVALIS_TEST_COLLATION");
            withCatalogueRetries([&] {
                db::createDatabase(s, qEnvironmentVariableIsSet("KORVALIS_TEST_COLLATION")
                                          ? QString::fromUtf8(collation)
                                          : db::kDefaultCollation);
            });
            connection_ = db::connect(s);
        } else {
            connection_ = db::connect(s);
            withCatalogueRetries(
                [&] { connection_->exec(QStringLiteral("CREATE DATABASE ") + db::quoteSqlServerName(s.database)); });
        }
        serverDatabase_ = s.database;
        connection_->exec(QStringLiteral("USE ") + db::quoteSqlServerName(s.database));
        return;
    }
    QString file = dir.filePath(QStringLiteral("test.db"));
    if (schema)
        file = createKorvalisFile(dir);
    else
        db::SqliteConnection::open(file, true); // a new, empty file
    file_ = file;
    throughOdbc_ = engine != QLatin1String("sqlite");
    if (!throughOdbc_) {
        connection_ = db::SqliteConnection::open(file);
    } else {
        db::ConnectionSettings s;
        s.odbc = sqliteOdbcString(file);
        connection_ = db::connect(s);
        connection_->exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    }
}

KorvalisDatabase::~KorvalisDatabase()
{
    if (serverDatabase_.isEmpty())
        return;
    try {
        // A test may have broken its connection (a cancelled statement): the drop takes a new one.
        connection_.reset();
        db::ConnectionSettings s;
        s.odbc = qEnvironmentVariable("KORVALIS_TEST_ODBC");
        const auto c = db::connect(s);
        c->exec(QStringLiteral("USE master"));
        for (const QString& db : {serverDatabase_, srz3Database_}) {
            if (db.isEmpty())
                continue;
            // A test may have dropped its population register itself.
            if (c->query(QStringLiteral("SELECT DB_ID(:NAME) AS id"), {{QStringLiteral("NAME"), db}})
                    .value(0, 0)
                    .isNull())
                continue;
            withCatalogueRetries([&] { c->exec(QStringLiteral("DROP DATABASE ") + db::quoteSqlServerName(db)); });
        }
    } catch (const db::Error& e) {
        qWarning("test database %s not dropped: %s", qPrintable(serverDatabase_), qPrintable(e.message()));
    }
}

QString KorvalisDatabase::srz3Table(const QString& table) const
{
    if (!srz3Database_.isEmpty())
        return db::quoteSqlServerName(srz3Database_) + QStringLiteral(".dbo.") + table;
    return QStringLiteral("srz3.") + table;
}

void KorvalisDatabase::attachSrz3()
{
    if (!throughOdbc_ ||
        connection_->query(QStringLiteral("SELECT COUNT(*) FROM pragma_database_list WHERE name = 'srz3'"))
            .value(0, 0)
            .toInteger())
        return;
    connection_->exec(QStringLiteral("ATTACH DATABASE :F AS srz3"),
                      {{QStringLiteral("F"), db::SqliteConnection::sidePath(file_, QStringLiteral("srz3"))}});
}

void KorvalisDatabase::removeSrz3()
{
    if (srz3Database_.isEmpty()) {
        connection_->exec(QStringLiteral("DETACH DATABASE srz3"));
        return;
    }
    const QString drop = QStringLiteral("DROP DATABASE ") + db::quoteSqlServerName(srz3Database_);
    withCatalogueRetries([&] { connection_->exec(drop); });
}

QString missingFeature(db::Connection& connection, Feature feature)
{
    if (connection.dialect() != db::Dialect::SqlServer)
        return {};
    const QString version = connection.query(QStringLiteral("SELECT @@VERSION AS v")).value(0, 0).toText();
    if (!version.contains(QLatin1String("Babelfish"), Qt::CaseInsensitive))
        return {};
    switch (feature) {
    case Feature::CancelRunningStatement:
        return QStringLiteral("Babelfish does not stop a running statement on a TDS attention: the connection breaks");
    case Feature::IndexStatistics:
        return QStringLiteral("Babelfish has no index statistics views (sys.dm_db_index_physical_stats)");
    case Feature::NestedForXml:
        return QStringLiteral("Babelfish's FOR XML PATH wraps a nested FOR XML ... TYPE subquery in an element of "
                              "its own (<_x0078_ml>) instead of inlining it");
    }
    return {};
}

QStringList KorvalisDatabase::commandLineOptions() const
{
    if (!serverDatabase_.isEmpty())
        // FreeTDS 1.3 keeps the closing brace of a last value that no ";" ends.
        return {QStringLiteral("--odbc"), qEnvironmentVariable("KORVALIS_TEST_ODBC") + QStringLiteral(";Database=") +
                                              db::odbcQuote(serverDatabase_) + QLatin1Char(';')};
    if (throughOdbc_)
        return {QStringLiteral("--odbc"), sqliteOdbcString(file_)};
    return {QStringLiteral("--engine"), QStringLiteral("sqlite"), QStringLiteral("--database"), file_};
}

std::unique_ptr<db::Connection> KorvalisDatabase::openAnother() const
{
    if (!serverDatabase_.isEmpty()) {
        db::ConnectionSettings s;
        s.odbc = qEnvironmentVariable("KORVALIS_TEST_ODBC");
        if (!srz3Database_.isEmpty())
            s.srz3Database = srz3Database_;
        auto c = db::connect(s);
        c->exec(QStringLiteral("USE ") + db::quoteSqlServerName(serverDatabase_));
        return c;
    }
    if (!throughOdbc_)
        return db::SqliteConnection::open(file_);
    db::ConnectionSettings s;
    s.odbc = sqliteOdbcString(file_);
    auto c = db::connect(s);
    c->exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    return c;
}

qint64 KorvalisDatabase::insert(const QString& sql, const db::Params& params)
{
    return insertRow(*connection_, sql, params);
}

qint64 insertRow(db::Connection& connection, const QString& sql, const db::Params& params)
{
    connection.exec(sql, params);
    return connection.queryNamed(QStringLiteral("last_identity")).value(0, 0).toInteger();
}

} // namespace testing_support
