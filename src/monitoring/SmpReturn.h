#pragma once

#include "monitoring/ReturnKind.h"

namespace db {
class ResultSet;
}

namespace monitoring {

// The emergency-care return: per organisation and doctor the adult hospitalisations after a call
// and the calls, by sex and age group, and the calls of each pair. Its content is gathered at
// export through a work table of the connection's own (a #table; on SQLite a temp table), so two
// exports on two connections never see each other's rows.
class SmpReturn final : public ReturnKind {
public:
    QString code() const override { return QStringLiteral("smp"); }
    QString title() const override { return QStringLiteral("СМП"); }
    QString journalTable() const override { return QStringLiteral("SMP_journal"); }
    QString prefix() const override { return QStringLiteral("GR79"); }

    QStringList periods(db::Connection& connection) const override;
    QByteArray document(db::Connection& connection, const JournalRow& row, const QString& exportDate,
                        core::Progress& progress) const override;

    // The steps of the export, for tests that run two of them side by side.
    static void buildWorkTable(db::Connection& connection, const Period& period);
    static db::ResultSet pairs(db::Connection& connection);
    static db::ResultSet calls(db::Connection& connection);
    static void dropWorkTable(db::Connection& connection);
};

} // namespace monitoring
