#include "RegisterDatabase.h"

#include "db/sqlite/SqliteConnection.h"

namespace testing_support {

QString registerDatabaseFile(const QTemporaryDir& dir)
{
    return dir.filePath(QStringLiteral("test.db"));
}

std::unique_ptr<db::Connection> openRegisterDatabase(const QString& engine, const QTemporaryDir& dir)
{
    {
        auto c = db::SqliteConnection::open(registerDatabaseFile(dir), true);
        c->executeBatch(QStringLiteral(
            "CREATE TABLE PERS (ID_PERS INTEGER PRIMARY KEY AUTOINCREMENT, ID_PAC nvarchar(36), FAM nvarchar(40),"
            " IM nvarchar(40), OT nvarchar(40), W int, DR datetime, DOCSER nvarchar(10), DOCNUM nvarchar(20),"
            " SNILS nvarchar(14), identify int);"
            "CREATE TABLE PACIENT (ID_PACIENT INTEGER PRIMARY KEY AUTOINCREMENT, ID_PERS int, VPOLIS int,"
            " SPOLIS nvarchar(10), NPOLIS nvarchar(20));"
            "CREATE VIEW vIdentPers AS SELECT p.ID_PERS, a.SPOLIS AS spolis, a.NPOLIS AS npolis, p.identify"
            " FROM PACIENT a JOIN PERS p ON p.ID_PERS = a.ID_PERS;"));
    }
    if (engine == QLatin1String("sqlite"))
        return db::SqliteConnection::open(registerDatabaseFile(dir));
    db::ConnectionSettings s;
    s.odbc = sqliteOdbcString(registerDatabaseFile(dir));
    return db::connect(s);
}

} // namespace testing_support
