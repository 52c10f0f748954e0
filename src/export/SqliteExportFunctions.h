#pragma once

namespace db {
class SqliteConnection;
}

namespace exportfiles {

// The server functions of the fund export on an SQLite connection, built by the same C++ as the
// files themselves: exportL(id_zglv_pers) gives its row as a JSON object (XML, FL, FL1, nomer)
// or NULL; exportHM, exportVMP and exportDisp(id_files, FL1) give the main file's text.
void registerExportFunctions(db::SqliteConnection& connection);

} // namespace exportfiles
