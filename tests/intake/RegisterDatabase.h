#pragma once

#include "TestDatabase.h"

#include <QTemporaryDir>
#include <memory>

namespace testing_support {

// A register database for the intake tests on the engine `engine`, in `dir`.
std::unique_ptr<db::Connection> openRegisterDatabase(const QString& engine, const QTemporaryDir& dir);
// The SQLite file behind it (the reference and the fault triggers go straight to it).
QString registerDatabaseFile(const QTemporaryDir& dir);

} // namespace testing_support
