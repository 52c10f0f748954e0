#pragma once

#include "monitoring/ReturnKind.h"

namespace db {
class ResultSet;
}

namespace monitoring {

class ReturnDocument;

// Monitoring No. 15: volumes and sums per organisation, condition and profile, then the cases the
// return took. Forming marks the period's cases with the new row; deleting the row unmarks them.
class Monitor15 final : public ReturnKind {
public:
    QString code() const override { return QStringLiteral("monitor15"); }
    QString title() const override { return QStringLiteral("MonitorForm"); }
    QString journalTable() const override { return QStringLiteral("monitor_journal"); }
    QString prefix() const override { return QStringLiteral("OR79"); }

    QStringList periods(db::Connection& connection) const override;
    void formed(db::Connection& connection, const JournalRow& row) const override;
    void deleted(db::Connection& connection, qint64 id) const override;
    QByteArray document(db::Connection& connection, const JournalRow& row, const QString& exportDate,
                        core::Progress& progress) const override;

    // The volume summary of a period (the detail panel and the volume part).
    static db::ResultSet profiles(db::Connection& connection, const Period& period);
    // The volume part's lines for the summary rows, in their order.
    static void writeVolumes(const db::ResultSet& profiles, ReturnDocument& doc);
};

} // namespace monitoring
