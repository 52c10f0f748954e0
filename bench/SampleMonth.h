#pragma once

#include "SampleRegisters.h"
#include "core/Prompter.h"
#include "db/Connection.h"
#include "intake/RegisterLoad.h"

#include <QTemporaryDir>

namespace bench {

// A generated month of registers (every organisation's, those of other territories too) written into
// the folder and loaded into the database. Returns the pairs written.
inline QList<samples::SamplePair> loadSampleMonth(db::Connection& c, const QTemporaryDir& dir, int cases, int year,
                                                  int month)
{
    samples::SampleOptions o;
    o.completedCases = cases;
    o.year = year;
    o.month = month;
    QStringList lines;
    const QList<samples::SamplePair> pairs = samples::writeSampleMonth(dir.path(), o);
    for (const samples::SamplePair& p : pairs)
        lines.append(p.personalPath);
    core::NoProgress progress;
    intake::RegisterLoad(c, progress, dir.filePath(QStringLiteral("error.log"))).run(lines);
    return pairs;
}

} // namespace bench
