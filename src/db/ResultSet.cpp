#include "db/ResultSet.h"

#include "db/CompactColumn.h"
#include "db/Error.h"

#include <algorithm>

namespace db {

namespace {

// Rows of one compact block: large enough that a block's own bookkeeping is nothing per row.
constexpr int kBlockRows = 4096;

} // namespace

int ResultSet::columnIndex(QStringView name) const
{
    for (int i = 0; i < columns_.size(); ++i) {
        if (QStringView(columns_[i].name).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int ResultSet::requireColumn(QStringView name) const
{
    const int i = columnIndex(name);
    if (i < 0)
        throw Error(Error::Kind::General, QStringLiteral("в результате запроса нет поля %1").arg(name));
    return i;
}

const core::Value& ResultSet::value(int row, int column) const
{
    if (storage_ != Storage::Values)
        throw Error(Error::Kind::General, QStringLiteral("компактный результат читается по значению (cell)"));
    return rows_[std::size_t(row)][std::size_t(column)];
}

core::Value ResultSet::cell(int row, int column) const
{
    if (storage_ == Storage::Values)
        return rows_[std::size_t(row)][std::size_t(column)];
    const auto b = std::size_t(std::upper_bound(blockStart_.begin(), blockStart_.end(), row) - blockStart_.begin() - 1);
    return blocks_[b]->columns[std::size_t(column)].value(row - blockStart_[b]);
}

std::vector<core::Value> ResultSet::row(int row) const
{
    if (storage_ == Storage::Values)
        return rows_[std::size_t(row)];
    std::vector<core::Value> out;
    out.reserve(std::size_t(columnCount()));
    for (int c = 0; c < columnCount(); ++c)
        out.push_back(cell(row, c));
    return out;
}

void ResultSet::learnTypes(const std::vector<core::Value>& row)
{
    for (std::size_t c = 0; c < row.size() && c < std::size_t(columns_.size()); ++c) {
        if (!columns_[qsizetype(c)].typed && !row[c].isNull())
            setColumnType(int(c), row[c].type());
    }
}

void ResultSet::appendRow(std::vector<core::Value> row)
{
    if (storage_ == Storage::Compact) {
        learnTypes(row);
        // A block shared with a copy, or full, stays as it is: the row opens a new one.
        if (blocks_.empty() || blocks_.back().use_count() > 1 || blocks_.back()->rows >= kBlockRows) {
            squeeze();
            auto block = std::make_shared<Block>();
            block->columns.resize(std::size_t(columns_.size()));
            blocks_.push_back(std::move(block));
            blockStart_.push_back(compactRows_);
        }
        Block& b = *blocks_.back();
        for (std::size_t c = 0; c < b.columns.size(); ++c)
            b.columns[c].append(c < row.size() ? row[c] : core::Value());
        ++b.rows;
        ++compactRows_;
        return;
    }
    if (!rows_.empty() && rows_.back().size() == row.size()) {
        const std::vector<core::Value>& above = rows_.back();
        for (std::size_t c = 0; c < row.size(); ++c) {
            const core::Value::Type t = row[c].type();
            if ((t == core::Value::Type::Text || t == core::Value::Type::Bytes) && above[c].type() == t &&
                row[c] == above[c])
                row[c] = above[c];
        }
    }
    rows_.push_back(std::move(row));
}

void ResultSet::appendRows(ResultSet&& more)
{
    for (int c = 0; c < columns_.size() && c < more.columns_.size(); ++c) {
        if (!columns_[c].typed && more.columns_[c].typed)
            columns_[c] = more.columns_[c];
    }
    if (storage_ == Storage::Compact && more.storage_ == Storage::Compact) {
        for (std::size_t b = 0; b < more.blocks_.size(); ++b) {
            blockStart_.push_back(compactRows_ + more.blockStart_[b]);
            blocks_.push_back(std::move(more.blocks_[b]));
        }
        compactRows_ += more.compactRows_;
    } else {
        for (int r = 0; r < more.rowCount(); ++r)
            appendRow(more.row(r));
    }
    more = ResultSet(more.columns_, more.storage_);
}

void ResultSet::squeeze()
{
    if (!blocks_.empty() && blocks_.back().use_count() == 1) {
        for (CompactColumn& c : blocks_.back()->columns)
            c.squeeze();
    }
}

} // namespace db
