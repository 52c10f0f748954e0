#pragma once

#include "core/Value.h"
#include "db/Filter.h"

#include <QString>
#include <optional>

namespace db {

// What a filter cell holds once read: no condition (an empty cell), a condition, or the reason the
// text cannot be a condition for the column.
struct FilterCell {
    std::optional<FilterCondition> condition;
    QString error; // empty when the text was understood

    bool ok() const { return error.isEmpty(); }
};

// Reads the text of one filter cell for a column of the given type.
//   value        equal                 =            IS NULL
//   <>value      not equal             <>           IS NOT NULL
//   >v <v >=v <=v                      ~text        contains (LIKE %text%)
//   ~pattern     LIKE, with % and _    !~pattern    NOT LIKE
//   (a; b; c)    IN                    !(a; b; c)   NOT IN
// A value in double quotes is taken literally ("" is one quote), so it may hold blanks at its
// ends, ";" or an operator sign. Numbers take a comma or a point; dates are DD.MM.YYYY with an
// optional time HH:MM[:SS].
FilterCell parseFilterCell(const QString& text, const QString& field, core::Value::Type type);

// The short help shown as the cell's tooltip, and the cell's placeholder for a column type.
QString filterSyntaxHelp();
QString filterPlaceholder(core::Value::Type type);

} // namespace db
