#include "TestDatabase.h"

#include "db/sqlite/SqliteConnection.h"

namespace testing_support {

QStringList testEngines()
{
    const QString only = qEnvironmentVariable("KORVALIS_TEST_ENGINE").trimmed().toLower();
    if (!only.isEmpty())
        return only.split(QLatin1Char(','), Qt::SkipEmptyParts);
    return {QStringLiteral("sqlite"), QStringLiteral("odbc")};
}

QString sqliteOdbcString(const QString& file)
{
    // This driver takes no braces around values; temporary paths hold no ";".
    return QStringLiteral("Driver=SQLite3;Database=%1;").arg(file);
}

std::unique_ptr<db::Connection> openEmpty(const QString& engine, const QTemporaryDir& dir)
{
    const QString file = dir.filePath(QStringLiteral("test.db"));
    if (engine == QLatin1String("sqlite"))
        return db::SqliteConnection::open(file, true);
    db::ConnectionSettings s;
    s.odbc = qEnvironmentVariable("KORVALIS_TEST_ODBC");
    if (s.odbc.isEmpty()) {
        db::SqliteConnection::open(file, true); // the driver wants the file to exist
        s.odbc = sqliteOdbcString(file);
    }
    return db::connect(s);
}

} // namespace testing_support
