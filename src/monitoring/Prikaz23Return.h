#pragma once

#include "monitoring/ReturnKind.h"

#include <QDate>
#include <array>
#include <functional>

namespace monitoring {

// The case return of order No. 23: every hospital and day-hospital case of a month billed under a
// clinical-statistical group or as dialysis and not refused, with its department, group,
// coefficients, amounts, the repeated-hospitalisation flag and the service. The source rows come
// from the database; the re-codings and the joins with the small reference tables (departments
// and complexity coefficients by date) are done here, the same on both engines. The repeated
// hospitalisations are found through work tables of the connection's own.
class Prikaz23Return final : public ReturnKind {
public:
    QString code() const override { return QStringLiteral("prikaz23"); }
    QString title() const override { return QStringLiteral("Приказ №23"); }
    QString journalTable() const override { return QStringLiteral("Prikaz23_journal"); }
    QString prefix() const override { return QStringLiteral("TKR79"); }
    // The journal as code (the row's number), filename, year, month, data and day (the days of the
    // row's month).
    QString journalStatement() const override { return QStringLiteral("prikaz23_journal"); }
    QString keyColumn() const override { return QStringLiteral("code"); }

    // The 60 months of 2015 to 2019.
    QStringList periods(db::Connection& connection) const override;
    QByteArray document(db::Connection& connection, const JournalRow& row, const QString& exportDate,
                        core::Progress& progress) const override;

    enum Column {
        VPOLIS,
        SPOLIS,
        NPOLIS,
        W,
        DR,
        VZST,
        IDCASE,
        FOR_POM,
        LPU,
        PODR,
        DATE_1,
        DATE_2,
        DS1,
        DS2,
        RSLT,
        K_KSG,
        KSG_PG,
        UR_K,
        SL_K,
        IT_SL,
        Z_SL,
        IDSL,
        SUM_DIAL,
        SUM_KSG,
        SUM_IT,
        PVT,
        IDSERV,
        KOL_USL,
        SUM_USL,
        CODE_USL,
        kColumns
    };
    static const QString& columnName(Column c);
    struct Row {
        std::array<core::Value, kColumns> values;
        const core::Value& operator[](Column c) const { return values[c]; }
        core::Value& operator[](Column c) { return values[c]; }
    };

    // The result rows of the month, ordered by case.
    static QList<Row> rows(db::Connection& connection, const Period& period, core::Progress& progress);
    // The same rows handed on one by one, the row object reused: a month has tens of thousands.
    static void forEachRow(db::Connection& connection, const Period& period, core::Progress& progress,
                           const std::function<void(const Row&)>& take);

    // The pieces of the rules, for tests.
    static QString recodedLpu(const QString& lpu);
    // Nothing where the age does not fall in a group.
    static std::optional<int> ageGroup(QDate birth, QDate start);
    // The suffix of a 2017 day-hospital department by the group number; empty when there is none.
    static QString daySuffix2017(int group);
    // A15.23.034.014 from A1623034014 and so on.
    static QString withPoints(const QString& code);
};

} // namespace monitoring
