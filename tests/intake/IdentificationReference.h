#pragma once

#include "db/Connection.h"

namespace testing_support {

// Identification written the plain way, step by step on SQLite: every evidence rule as its own
// join into a pair-evidence table, linked pairs by summed weights, the group closure by repeated
// self-joins until a pass adds nothing, then the numbering and the write-backs as updates. Slow
// (quadratic joins), and therefore the yardstick the production numbering is compared with.
void identifyLiterally(db::Connection& sqlite);

} // namespace testing_support
