#pragma once

#include "core/Prompter.h"
#include "db/Connection.h"
#include "reports/UniversalQuery.h"
#include "reports/render/Report.h"

#include <QDate>

// The universal report over the database: the lists of its dialog, the batch, and the report
// document the engine prints.
namespace reports {

constexpr int kReportTimeoutSeconds = 1800;

struct Invoice {
    qint64 id = 0;
    QString text; // "CODE_MO YEAR MONTH PLAT № NSCHET от DSCHET"
};

class UniversalReport {
public:
    explicit UniversalReport(db::Connection& connection) : c_(connection) {}

    QList<ReportField> fields();
    QList<ReportField> secondLevels(const QString& level1);
    // Empty while the second level is not chosen.
    QList<ReportField> thirdLevels(const QString& level1, const std::optional<QString>& level2);
    QList<Invoice> invoices();
    QStringList insurers();
    // Condition `index`'s distinct values; empty without a field.
    QStringList values(const UniversalChoices& choices, int index);
    // MCOD.NAME of the own organisation.
    QString organisationName(const QString& cod);

    // The check of the choices (reports::refusal) and of each comparison's value against its
    // field's type, as the message to show; nothing when they pass.
    std::optional<QString> refusal(const UniversalChoices& choices);
    // Runs the batch and returns its last result (the report's rows). Throws core::Error with
    // refusal()'s message for a value its field cannot hold, db::Error (a Cancelled one when
    // interrupted through the connection).
    db::ResultSet run(const UniversalChoices& choices);
    Statement batch(const UniversalChoices& choices);

private:
    FieldTypes conditionTypes(const UniversalChoices& choices);
    QList<ReportField> fieldList(const db::ResultSet& r);
    db::Connection& c_;
};

// The printed report: title, headings, group headers with the totals of the rows below them,
// detail rows (every second one after a header shaded), the "Всего" line, signature and date.
render::Report universalDocument(const db::ResultSet& rows, const QMap<QString, QString>& variables, bool bedDays,
                                 const QDate& today);

} // namespace reports
