#pragma once

#include "core/Value.h"

#include <QString>

namespace core {

// The display text of a value, the same on every workstation: integers in digits; dates
// DD.MM.YYYY (a date-time at midnight shows the date only, otherwise " H:mm:ss" follows);
// decimals with a comma, no thousands separator and no trailing zeros; null as empty text.
QString valueText(const Value& value);

// "DD.MM.YYYY…" -> "YYYY-MM-DD" by character positions; empty stays empty.
QString dateTextToIso(const QString& text);

// The first comma becomes a point; with exactly one character after it a "0" is appended.
QString decimalPoint(const QString& text);

// A non-empty folder text gets a trailing separator unless it ends in one; empty stays empty.
QString withTrailingSeparator(const QString& folder);

} // namespace core
