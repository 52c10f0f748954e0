#pragma once

// The ODBC headers, with what Windows needs before them.
#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "db/Error.h"

#include <QString>

namespace db::odbc {

inline const SQLWCHAR* wide(const QString& s)
{
    static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC wide characters are UTF-16 here");
    return reinterpret_cast<const SQLWCHAR*>(s.utf16());
}

inline QString fromWide(const SQLWCHAR* s, qsizetype length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(s), length);
}

inline bool succeeded(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

struct Diagnostic {
    QString state;
    int native = 0;
    QString text;
};

Diagnostic diagnostic(SQLSMALLINT handleType, SQLHANDLE handle);
// Throws the handle's diagnostic as a db::Error of the given kind (a time-out state wins).
[[noreturn]] void fail(SQLSMALLINT handleType, SQLHANDLE handle, Error::Kind kind, const QString& fallback);

} // namespace db::odbc
