#pragma once

#include "db/Connection.h"
#include "db/odbc/OdbcApi.h"

namespace db::odbc {

// The rows of the statement's current result into the sink, typed by the columns' descriptions;
// false when the sink stopped the fetch.
bool fetchRows(SQLHSTMT h, SQLSMALLINT count, RowSink& sink);
// The statement's current result whole.
ResultSet fetchResult(SQLHSTMT h, SQLSMALLINT count);

} // namespace db::odbc
