#pragma once

#include "core/TableExport.h"

#include <vector>

class QHeaderView;

namespace gui {

class ResultModel;

// A grid's rows as a table to write: its shown columns in their on-screen order, under their
// whole titles, and every row in the grid's sort order.
class GridTable : public core::TableSource {
public:
    GridTable(const ResultModel& model, const QHeaderView& header);

    int columnCount() const override { return int(columns_.size()); }
    int rowCount() const override;
    QString title(int column) const override;
    core::Value value(int row, int column) const override;
    int widthPixels(int column) const override;

private:
    const ResultModel& model_;
    const QHeaderView& header_;
    std::vector<int> columns_; // logical indexes
};

} // namespace gui
