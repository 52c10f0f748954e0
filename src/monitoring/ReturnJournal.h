#pragma once

#include "db/ResultSet.h"
#include "monitoring/ReturnKind.h"

#include <QDate>
#include <functional>
#include <optional>

namespace core {
class IniFile;
class Prompter;
class Progress;
} // namespace core

namespace monitoring {

// The journal workflow of a return kind: the list, forming under the next free file number, the
// export with its stamp, and the delete rule. The steps throw (db::Error, core::Error,
// core::FileError) and leave the journal as it was; the commands add the dialogs' boxes.
class ReturnJournal {
public:
    ReturnJournal(db::Connection& connection, const ReturnKind& kind);

    // For tests: the day an export stamps (default: today).
    void setToday(std::function<QDate()> today) { today_ = std::move(today); }

    const ReturnKind& kind() const { return kind_; }

    // Every row, the never exported first.
    db::ResultSet rows() const;
    QList<JournalRow> journal() const;
    // Nothing when no row has the id (another workstation may have deleted it) or when the row is
    // another kind's file (kinds that share a table).
    std::optional<JournalRow> row(qint64 id) const;
    QStringList periods() const { return kind_.periods(connection_); }

    // A new row for the period text under the next free file name, in one transaction that keeps
    // other workstations from numbering the same stem meanwhile.
    JournalRow form(const QString& periodText);
    // The file of the row into the folder, then the stamp. Returns the file written; empty when the
    // progress was cancelled (no file, no stamp).
    QString exportTo(qint64 id, const QString& folder, core::Progress& progress);
    // Removes a row never exported. False when the row is gone already.
    bool remove(qint64 id);

    // The dialogs' commands: the same steps with the system's boxes. Each returns true when the
    // journal may have changed (the caller lists it again).
    bool formCommand(const QString& periodText, core::Prompter& prompter);
    bool exportCommand(qint64 id, core::Prompter& prompter, core::IniFile& ini, core::Progress& progress);
    bool deleteCommand(qint64 id, core::Prompter& prompter);

    static JournalRow rowOf(const db::ResultSet& result, int row);

private:
    QString statement(const QString& name) const;

    db::Connection& connection_;
    const ReturnKind& kind_;
    std::function<QDate()> today_;
};

// The folder of the returns' export, remembered in [Directory] ExportXML, asked with the system's
// title. Nothing when cancelled.
std::optional<QString> chooseExportFolder(core::Prompter& prompter, core::IniFile& ini);

// The bytes as a file in the folder, replacing one of that name; `name` must be a plain file name.
// Returns the path written.
QString writeReturnFile(const QString& folder, const QString& name, const QByteArray& bytes);

} // namespace monitoring
