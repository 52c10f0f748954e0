#include "db/ConnectionSettings.h"

namespace db {

QString engineName(Engine engine)
{
    return engine == Engine::Sqlite ? QStringLiteral("sqlite") : QStringLiteral("sqlserver");
}

std::optional<Engine> engineFromName(const QString& name)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("sqlite"))
        return Engine::Sqlite;
    if (n == QLatin1String("sqlserver"))
        return Engine::SqlServer;
    return std::nullopt;
}

QString dialectName(Dialect dialect)
{
    return dialect == Dialect::Sqlite ? QStringLiteral("sqlite") : QStringLiteral("sqlserver");
}

QString ConnectionSettings::defaultOdbcDriver()
{
#ifdef Q_OS_WIN
    return QStringLiteral("ODBC Driver 17 for SQL Server");
#else
    return QStringLiteral("FreeTDS");
#endif
}

QString odbcQuote(const QString& value)
{
    QString v = value;
    v.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
}

QString odbcConnectionString(const ConnectionSettings& s)
{
    if (!s.odbc.trimmed().isEmpty())
        return s.odbc;
    const QString driver = s.odbcDriver.trimmed().isEmpty() ? ConnectionSettings::defaultOdbcDriver() : s.odbcDriver;
    QString out = QStringLiteral("Driver=") + odbcQuote(driver) + QStringLiteral(";Server=") + odbcQuote(s.server) +
                  QStringLiteral(";Database=") + odbcQuote(s.database) + QLatin1Char(';');
    if (s.windowsSignIn)
        out += QStringLiteral("Trusted_Connection=Yes;");
    else
        out += QStringLiteral("UID=") + odbcQuote(s.user) + QStringLiteral(";PWD=") + odbcQuote(s.password) +
               QLatin1Char(';');
    return out;
}

} // namespace db
