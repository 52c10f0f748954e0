#pragma once

#include "core/Value.h"
#include "monitoring/Period.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace core {
class Progress;
}
namespace db {
class Connection;
}

namespace monitoring {

// One row of a return's journal: one formed file.
struct JournalRow {
    qint64 id = 0;
    QString year;
    QString month;
    QString fileName; // without extension
    QDateTime data;   // the export stamp; invalid until the first export
    bool exported() const { return data.isValid(); }
    Period period() const { return {year, month}; }
};

// What one kind of return with a journal brings to the shared workflow: its names, its period
// list, what forming and deleting do besides the journal row, and its document. Everything else
// (numbering, export, stamp, delete rule, file writing) is ReturnJournal's.
class ReturnKind {
public:
    virtual ~ReturnKind() = default;

    // The kind's name on the command line ("monitor15").
    virtual QString code() const = 0;
    // The dialog's title ("MonitorForm", "СМП").
    virtual QString title() const = 0;
    // The journal table: a fixed name of the schema, never from input.
    virtual QString journalTable() const = 0;
    // The start of its file names ("OR79").
    virtual QString prefix() const = 0;
    // The journal rows the kind lists, as a LIKE pattern of FILENAME: kinds that share one table
    // list only their own files.
    virtual QString listed() const { return QStringLiteral("%"); }
    // The catalogue statement that lists the journal (parameter LISTED) and the column of its row
    // number: a kind may list its journal under columns of its own.
    virtual QString journalStatement() const { return QStringLiteral("return_journal"); }
    virtual QString keyColumn() const { return QStringLiteral("ID"); }

    // The periods the chooser offers, as period texts.
    virtual QStringList periods(db::Connection& connection) const = 0;
    // Runs in the forming transaction after the row is inserted.
    virtual void formed(db::Connection&, const JournalRow&) const {}
    // Runs in the delete transaction after the row is deleted.
    virtual void deleted(db::Connection&, qint64 /*id*/) const {}
    // The file's bytes (ReturnDocument's), the XML declaration first. `exportDate` is YYYY-MM-DD.
    // When the progress is cancelled it may stop early: nothing is then written.
    virtual QByteArray document(db::Connection& connection, const JournalRow& row, const QString& exportDate,
                                core::Progress& progress) const = 0;
};

} // namespace monitoring
