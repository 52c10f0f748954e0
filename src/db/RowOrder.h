#pragma once

#include "core/Value.h"
#include "db/ResultSet.h"

#include <QCollator>
#include <QList>
#include <vector>

namespace db {

struct SortKey {
    int column = 0; // a column of the result
    bool descending = false;

    bool operator==(const SortKey&) const = default;
};

// Orders two values as a grid sorts them: null first, numbers by value whatever their kind,
// texts in Russian alphabetical order without regard to case (Ё with Е), whatever the machine's
// locale, date-times in time order. Values of different kinds that cannot be compared go by kind.
class ValueOrder {
public:
    ValueOrder();
    int compare(const core::Value& a, const core::Value& b) const;

private:
    QCollator collator_;
};

// The fetched rows' indexes ordered by the keys, in key order; rows that tie keep their order.
std::vector<int> sortedRows(const ResultSet& result, const QList<SortKey>& keys);

} // namespace db
