#pragma once

#include "core/Value.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace db {
class Connection;
class ResultSet;
} // namespace db

namespace exportfiles {

// How a value is written into the register file.
enum class ValueKind {
    AsStored, // text unchanged, whole numbers in digits, decimals as numbers
    Date,     // YYYY-MM-DD, a time of day dropped
    Number,   // "." as separator, no trailing zeros, up to 15 significant digits
};

// The text of a value of that kind; empty for NULL and empty texts.
QString xmlValueText(const core::Value& value, ValueKind kind);

// The refusal reasons of a case, one per element: every piece before a comma (even an empty one)
// and the piece after the last comma when it is not empty. "53,,54" gives three, "53," one.
QStringList refusalReasons(const QString& text);

// One register file for its medical organisation, written from the rows of the statement
// export_register_rows (already in case order).
struct RegisterXml {
    QString fileName; // the exchanged name, with the loaded extension
    QByteArray bytes; // the file: Windows-1251, each line ended by CR LF
};

// Throws core::Error when there are no rows or the loaded name fits none of the sender types.
RegisterXml buildRegisterXml(const db::ResultSet& rows);

// Reads the register and writes its file into the folder through QSaveFile; returns the path.
// Throws db::Error, core::FileError, core::Error.
QString writeRegisterXml(db::Connection& connection, qint64 idFiles, const QString& folder);

} // namespace exportfiles
