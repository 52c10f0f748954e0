#pragma once

#include "core/Value.h"
#include "db/Connection.h"

namespace review {

// One field of one case of the case browser's view, read by the case's number: for a field the
// browser's listing leaves out. Null when the case is gone; db::Error for a name the view lacks.
core::Value caseField(db::Connection& connection, const core::Value& caseId, const QString& field);

} // namespace review
