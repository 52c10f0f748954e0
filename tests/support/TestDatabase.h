#pragma once

#include "db/Connection.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace testing_support {

// The engines the database tests run on. By default both: "sqlite" (the embedded engine) and
// "odbc" (the ODBC engine over the SQLite ODBC driver). KORVALIS_TEST_ENGINE narrows the list
// ("sqlite", "odbc"); KORVALIS_TEST_ODBC gives the ODBC engine a real server instead, e.g.
//   KORVALIS_TEST_ODBC='Driver=FreeTDS;Server=host;Database=korvalis_test;UID=…;PWD=…'
QStringList testEngines();

// A connection of that engine to a fresh, empty database in `dir` (or to the server named by
// KORVALIS_TEST_ODBC).
std::unique_ptr<db::Connection> openEmpty(const QString& engine, const QTemporaryDir& dir);

// The ODBC connection string of the SQLite ODBC driver for a file.
QString sqliteOdbcString(const QString& file);

} // namespace testing_support
