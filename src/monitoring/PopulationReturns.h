#pragma once

#include "monitoring/ReturnKind.h"

#include <QDate>

namespace db {
class ResultSet;
}

namespace monitoring {

// Adult cases of a month counted by sex and age group (women 18 to 54 and 55 on, men 18 to 59 and
// 60 on) in groups, then listed, with the person's unified policy number taken from the population
// register srz3 where the register's own policy is not one.
struct GroupCounts {
    int group = 0; // C_POKL
    int z1 = 0, z2 = 0, m1 = 0, m2 = 0;
    int total() const { return z1 + z2 + m1 + m2; }
};

class ReturnDocument;

// The root and the head of the SVED_PR_GS returns, every line at the margin.
void openSvedPrGs(ReturnDocument& doc, const JournalRow& row, const QString& exportDate);

// Whole years from birth to the day; -1 when a date is missing.
int ageOn(QDate birth, QDate day);

// Throws core::Error when the population register is not reachable from the connection.
void requirePopulationRegister(db::Connection& connection);

// "Диспансеризация": adult dispensarisation (ДВ1, group 4) and preventive examinations (ОПВ, 5).
class DispReturn final : public ReturnKind {
public:
    QString code() const override { return QStringLiteral("disp"); }
    QString title() const override { return QStringLiteral("monitor_disp"); }
    QString journalTable() const override { return QStringLiteral("monitor_disp_journal"); }
    QString prefix() const override { return QStringLiteral("GT79"); }
    QStringList periods(db::Connection& connection) const override;
    QByteArray document(db::Connection& connection, const JournalRow& row, const QString& exportDate,
                        core::Progress& progress) const override;

    // The case rows of the period (ENP, W, DR, IDCASE, C_POKL: 4 ДВ1 or 5 ОПВ, DATE_1,
    // DATE_2, P_OTK) by case.
    static db::ResultSet cases(db::Connection& connection, const Period& period);
    static QList<GroupCounts> counts(const db::ResultSet& cases);
};

// "Госпитализации по 4694/30/и": adult hospital cases of hypertensive disease (group 6),
// cerebrovascular disease (7), unstable angina I20.0 (8), myocardial infarction (9) and its
// recurrence I22 (10).
class GospReturn final : public ReturnKind {
public:
    QString code() const override { return QStringLiteral("gosp"); }
    QString title() const override { return QStringLiteral("monitor_gosp"); }
    QString journalTable() const override { return QStringLiteral("monitor_gosp_journal"); }
    QString prefix() const override { return QStringLiteral("GV79"); }
    QStringList periods(db::Connection& connection) const override;
    QByteArray document(db::Connection& connection, const JournalRow& row, const QString& exportDate,
                        core::Progress& progress) const override;

    // The case rows of the period (ENP, W, DR, IDCASE, USL_OK, VIDPOM, DATE_1, DATE_2, DS1) by case.
    static db::ResultSet cases(db::Connection& connection, const Period& period);
    static QList<GroupCounts> counts(const db::ResultSet& cases);
    // The diagnosis group of a main diagnosis the return takes (0 for any other).
    static int diagnosisGroup(const QString& ds1);
    // The kind of care as written: 3, 31 and 32 stay, anything else is 3.
    static QString vidpom(const QString& vidpom);
};

} // namespace monitoring
