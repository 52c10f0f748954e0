#pragma once

#include "core/Prompter.h"
#include "db/Connection.h"

namespace intake {

// "EKMP_IN_104": an order-104 expertise file chosen by the user, loaded into EKMP_IN_104 with the
// mapping "xsd/EKMP.xsd" beside the program (making the table and columns if missing, and writing
// NULL for what a record leaves out). Ends with "ОК!" in every case.
void loadEkmp104(db::Connection& connection, core::Prompter& prompter, const QString& programFolder,
                 const QString& errorLogPath);

} // namespace intake
