#pragma once

#include "TestDatabase.h"

#include <QProcess>
#include <QString>

namespace export_test {

// A small register put in directly: two entries, three cases, with sanctions, a comment holding
// "&" and dates with a time of day. Returns id_files; `idZglvPers` gets the personal header's key.
struct SmallRegister {
    qint64 idFiles = 0;
    qint64 idZglvPers = 0;
    qint64 firstCase = 0;
};
SmallRegister insertSmallRegister(testing_support::KorvalisDatabase& k, const QString& nameFile,
                                  const QString& comment = QStringLiteral("Счёт & уточнение"));

// Empty when xmllint accepts the file as well-formed.
inline QString xmllintComplaint(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file});
    if (!p.waitForFinished(60000))
        return QStringLiteral("xmllint did not finish");
    return p.exitCode() == 0 ? QString() : QString::fromLocal8Bit(p.readAllStandardError());
}

} // namespace export_test
