#pragma once

#include "SampleRegisters.h"

#include <QList>
#include <QString>
#include <utility>

namespace db {
class Connection;
}

namespace samples {

// The register of dispensarisation of the options' organisation for the same month (kind D:
// LPM… gives LPM…/DPM…): a fifth of the cases, every one an examination under a
// dispensarisation code (seed + 2).
SamplePair writeDispensarisationPair(const QString& folder, const SampleOptions& options);

// The reference tables of order No. 23 for what the pairs hold, as CSV files for
// `korvalis-cli reference-load TABLE FILE`: the departments of each organisation (83.18 hospital
// and dialysis, 93.05 day hospital, 93.18 day dialysis), their levels and the levels'
// coefficients, the base rates, the coefficients of the groups 1 to 120 and the complexity
// coefficients of the odd groups. Returns the table names with the files written.
QList<std::pair<QString, QString>> writeReferenceFiles(const QString& folder, const QList<SamplePair>& pairs);

// The population register srz3 of an embedded database for the persons of the pairs insured in
// the region (not those of a register addressed to the fund): each attached to its organisation
// and to one of six doctors there, one in 200 dead on the tenth of the month, each with a policy
// from 2010 on, one in 50 of them lapsed the day before the month. SQLite only.
void seedPopulationRegister(db::Connection& connection, const QList<SamplePair>& pairs);

} // namespace samples
