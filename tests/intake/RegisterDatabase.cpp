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
            " FROM PACIENT a JOIN PERS p ON p.ID_PERS = a.ID_PERS;"
            "CREATE TABLE Z_SL (ID_Z_SL INTEGER PRIMARY KEY AUTOINCREMENT, SUMV numeric(15,2), OPLATA int);"
            "CREATE TABLE SLUCH (ID_SLUCH INTEGER PRIMARY KEY AUTOINCREMENT, ID_Z_SL int, ID_PACIENT int,"
            " SUM_M numeric(15,2), R_OKATO text, ENP_FROM_FFOMS text, R_POLIS text);"
            "CREATE TABLE USL (ID_USL INTEGER PRIMARY KEY AUTOINCREMENT, ID_SLUCH int);"
            "CREATE TABLE SANK (id INTEGER PRIMARY KEY AUTOINCREMENT, sluch_id int, S_CODE varchar(36),"
            " S_SUM numeric(15,2), S_TIP int, S_OSN int, S_IST int, S_COM varchar(250));"
            "CREATE VIEW vAll AS SELECT z.ID_Z_SL AS Z_SL_ID_Z_SL, s.ID_SLUCH AS SLUCH_ID_SLUCH, u.ID_USL AS USL_ID_USL"
            " FROM Z_SL z JOIN SLUCH s ON s.ID_Z_SL = z.ID_Z_SL LEFT JOIN USL u ON u.ID_SLUCH = s.ID_SLUCH;"));
    }
    if (engine == QLatin1String("sqlite"))
        return db::SqliteConnection::open(registerDatabaseFile(dir));
    db::ConnectionSettings s;
    s.odbc = sqliteOdbcString(registerDatabaseFile(dir));
    return db::connect(s);
}

} // namespace testing_support
