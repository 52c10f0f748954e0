#pragma once

#include "monitoring/ReturnKind.h"

#include <QDate>
#include <array>

namespace monitoring {

// The three sections of 8859/91/и, each a return kind over the one shared journal, listing only
// its own files: FA the adults attached to each doctor and the deaths among them, FC the
// emergency calls and cardiovascular hospital cases of each doctor's persons, FE their
// dispensarisation cases.
enum class Section8859 { FA, FC, FE };

class Form8859Return final : public ReturnKind {
public:
    explicit Form8859Return(Section8859 section) : section_(section) {}

    QString code() const override;
    QString title() const override { return QStringLiteral("Form1"); }
    QString journalTable() const override { return QStringLiteral("monitor_8859/91/i"); }
    QString prefix() const override;
    QString listed() const override { return prefix().left(2) + QLatin1Char('%'); }
    QStringList periods(db::Connection& connection) const override;
    QByteArray document(db::Connection& connection, const JournalRow& row, const QString& exportDate,
                        core::Progress& progress) const override;

    Section8859 section() const { return section_; }

    // The FA counts of one doctor.
    struct Attached {
        QString lpu, snils;
        int persons = 0;
        std::array<int, 16> women{}, men{}; // living, by five-year band from 18; the last 93 and more
        int smrZ1 = 0, smrZ2 = 0, smrM1 = 0, smrM2 = 0;
        int deaths() const { return smrZ1 + smrZ2 + smrM1 + smrM2; }
        int living() const { return persons - deaths(); }
    };
    static QList<Attached> attached(db::Connection& connection, const Period& period);

    // The VIDPOM of an FC case as written: calls 2, 21, 22, else 2; others 3, 31, 32, else 3.
    static QString fcVidpom(int uslOk, const QString& vidpom);

private:
    QByteArray fa(db::Connection& connection, const JournalRow& row, const QString& exportDate) const;
    QByteArray byDoctor(db::Connection& connection, const JournalRow& row, const QString& exportDate) const;

    Section8859 section_;
};

} // namespace monitoring
