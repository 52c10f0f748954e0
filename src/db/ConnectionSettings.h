#pragma once

#include <QString>
#include <optional>

namespace db {

enum class Engine { SqlServer, Sqlite };
// The flavour of SQL a connection speaks; an ODBC connection to a SQLite driver speaks SQLite.
enum class Dialect { SqlServer, Sqlite };

QString engineName(Engine engine);
std::optional<Engine> engineFromName(const QString& name);
QString dialectName(Dialect dialect);

// What a sign-in knows about the database: SQL Server by server and database name with a Windows
// or SQL Server sign-in, or a whole ODBC connection string, or a SQLite file.
struct ConnectionSettings {
    Engine engine = Engine::SqlServer;
    QString server;
    QString database; // for SQLite, the path of the file
    bool windowsSignIn = true;
    QString user;
    QString password; // kept in memory only; never logged or written
    QString odbc;     // a whole ODBC connection string; when set it wins over the fields above
    QString odbcDriver;
    // The server database of the population register (the catalogue's srz3), where a site names it otherwise.
    QString srz3Database = QStringLiteral("srz3");

    static QString defaultOdbcDriver();
};

// A server as SQL Server users write it: "host", "host,port", "host\\instance" (also "tcp:host,port"
// and "host\\instance,port", where the port wins). "(local)" and "." mean this computer.
struct ServerAddress {
    QString host;
    std::optional<int> port;
    QString instance;
};
// Throws db::Error (a connection error) for an empty host or a port that is not 1 to 65535.
ServerAddress parseServerName(const QString& server);
// True for FreeTDS's ODBC driver, which takes the port and the instance apart from the host.
bool isFreeTdsDriver(const QString& driver);

// An ODBC attribute value in braces, so that ";", "=" or "}" inside it changes nothing.
QString odbcQuote(const QString& value);
// The ODBC connection string for SQL Server: Windows sign-in or SQL Server sign-in. FreeTDS gets
// the host with its port (1433 when none is given) or its instance; other drivers read the server
// name as written. Throws db::Error for a server name that cannot be read.
QString odbcConnectionString(const ConnectionSettings& settings);

} // namespace db
