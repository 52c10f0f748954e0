#pragma once

#include "core/IniFile.h"
#include "db/ConnectionSettings.h"

#include <QString>

namespace app {

inline const QString kDefaultServer = QStringLiteral("(local)\\SQLEXPRESS");
inline const QString kDefaultDatabase = QStringLiteral("Korvalis");

// The settings file of a program: beside the executable, with its name and the extension ".ini".
QString settingsFilePath(const QString& executablePath, const QString& programName = {});

// The connection the settings file describes (section CONNECT): Engine (sqlserver, the default, or
// sqlite), ServerName, DatabaseName, WindowsNT, UserName, OdbcDriver, Srz3Database (the server's
// population register, default srz3). The password is never in the file. A relative SQLite file name is taken from
// `baseFolder`.
db::ConnectionSettings connectionFromSettings(const core::IniFile& ini, const QString& baseFolder);

} // namespace app
