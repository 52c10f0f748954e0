#include "app/ConnectionConfig.h"

#include <QDir>
#include <QFileInfo>

namespace app {

QString settingsFilePath(const QString& executablePath, const QString& programName)
{
    const QFileInfo exe(executablePath);
    const QString base = programName.isEmpty() ? exe.completeBaseName() : programName;
    return exe.dir().filePath(base + QStringLiteral(".ini"));
}

db::ConnectionSettings connectionFromSettings(const core::IniFile& ini, const QString& baseFolder)
{
    const QString section = QStringLiteral("CONNECT");
    db::ConnectionSettings s;
    s.engine = db::engineFromName(ini.readString(section, QStringLiteral("Engine"))).value_or(db::Engine::SqlServer);
    s.server = ini.readString(section, QStringLiteral("ServerName"), kDefaultServer).trimmed();
    if (s.server.isEmpty())
        s.server = kDefaultServer;
    s.database = ini.readString(section, QStringLiteral("DatabaseName"), kDefaultDatabase).trimmed();
    if (s.database.isEmpty())
        s.database = kDefaultDatabase;
    if (s.engine == db::Engine::Sqlite && QFileInfo(s.database).isRelative())
        s.database = QDir(baseFolder).filePath(s.database);
    s.windowsSignIn = ini.readBool(section, QStringLiteral("WindowsNT"), true);
    s.user = ini.readString(section, QStringLiteral("UserName"));
    s.odbcDriver = ini.readString(section, QStringLiteral("OdbcDriver"));
    const QString srz3 = ini.readString(section, QStringLiteral("Srz3Database")).trimmed();
    if (!srz3.isEmpty())
        s.srz3Database = srz3;
    return s;
}

} // namespace app
