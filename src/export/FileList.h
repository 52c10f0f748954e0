#pragma once

#include "core/Value.h"

#include <QDate>
#include <QString>
#include <optional>

namespace core {
class IniFile;
class Prompter;
} // namespace core
namespace db {
class Connection;
}

namespace exportfiles {

// A row of the list of loaded registers, as the rules need it.
struct FileRow {
    qint64 idFiles = 0;
    qint64 idZglvPers = 0;
    QString filename;
    core::Value code;
    core::Value expDate;
};

// The year and month a new list shows: the previous calendar month (January shows December).
struct Period {
    int year = 0;
    int month = 0;
};
Period previousMonth(QDate today);

// "Удалить": the question, the export stamp, the inter-territorial database (only when `checkMtr`),
// then both header rows in one transaction. True when the register was deleted. Throws db::Error.
bool deleteRegister(db::Connection& connection, core::Prompter& prompter, const FileRow& row, bool checkMtr);

// The text the code dialog starts with: file name, "-", invoice code.
QString fileCodeText(const FileRow& row);

// "Получить код" after the dialog's OK: refuses a name already loaded, otherwise shows the code and
// returns it. Throws db::Error, and core::Error for a malformed arrangement in the settings.
std::optional<QString> issueFileCode(db::Connection& connection, core::Prompter& prompter, const core::IniFile& ini,
                                     const QString& ownCode, const QString& text);

} // namespace exportfiles
