#pragma once

#include "SampleRegisters.h"

namespace samples {

// The ZL_LIST file; totals must already hold what sampleTotals computed (the header needs SD_Z
// and the sums before the entries). Returns the size in bytes.
qint64 writeMainFile(const QString& path, const SampleOptions& options, const QString& mainName,
                     const SampleTotals& totals);

// The ZGLV/DATA and SCHET/DSCHET of the pair: some days after the period.
int fileDay(const SampleOptions& options);

} // namespace samples
