#pragma once

#include "core/Value.h"

#include <QList>
#include <QString>
#include <memory>
#include <vector>

namespace db {

struct Column {
    QString name;
    core::Value::Type type = core::Value::Type::Text;
    int scale = 0;     // digits after the point of an exact decimal column; -1 when not known
    bool typed = true; // false: an expression column, named after its first value
};

class CompactColumn;

// One result of a statement, held whole on the client. Columns are found by name without
// regard to case; a statement without a result still reports the rows it changed.
//
// The rows are held as values (quick to read, a value object per cell) or compactly: typed
// columns in blocks of rows, texts packed (a long listing that is read cell by cell for display).
// Compact blocks are shared between copies and never change once later rows follow them.
class ResultSet {
public:
    enum class Storage { Values, Compact };

    ResultSet() = default;
    explicit ResultSet(QList<Column> columns, Storage storage = Storage::Values)
        : columns_(std::move(columns))
        , storage_(storage)
    {
    }

    const QList<Column>& columns() const { return columns_; }
    int columnCount() const { return int(columns_.size()); }
    bool hasColumns() const { return !columns_.isEmpty(); }
    // -1 when there is no such column.
    int columnIndex(QStringView name) const;
    // Throws db::Error naming the column when there is no such column.
    int requireColumn(QStringView name) const;
    Storage storage() const { return storage_; }

    int rowCount() const { return storage_ == Storage::Values ? int(rows_.size()) : compactRows_; }
    bool isEmpty() const { return rowCount() == 0; }
    // Values storage only (a compact result has no value objects to refer to): throws db::Error otherwise.
    const core::Value& value(int row, int column) const;
    const core::Value& value(int row, QStringView column) const { return value(row, requireColumn(column)); }
    // Either storage.
    core::Value cell(int row, int column) const;
    core::Value cell(int row, QStringView column) const { return cell(row, requireColumn(column)); }
    std::vector<core::Value> row(int row) const;

    // A text equal to the one above it in its column shares that one's storage: a long listing
    // repeats its file names, codes and dates on row after row.
    void appendRow(std::vector<core::Value> row);
    // The rows of `more` (the same columns) after these; compact blocks are taken over as they are.
    void appendRows(ResultSet&& more);
    // Compact storage: frees the spare room of the last block (no rows are to follow soon).
    void squeeze();
    void reserve(std::size_t rows)
    {
        if (storage_ == Storage::Values)
            rows_.reserve(rows);
    }
    void setColumnType(int column, core::Value::Type type)
    {
        columns_[column].type = type;
        columns_[column].typed = true;
    }

    qint64 rowsAffected() const { return rowsAffected_; }
    void setRowsAffected(qint64 n) { rowsAffected_ = n; }

private:
    struct Block {
        std::vector<CompactColumn> columns;
        int rows = 0;
    };
    // An expression column takes the kind of its first value.
    void learnTypes(const std::vector<core::Value>& row);

    QList<Column> columns_;
    Storage storage_ = Storage::Values;
    std::vector<std::vector<core::Value>> rows_;
    std::vector<std::shared_ptr<Block>> blocks_;
    std::vector<int> blockStart_; // the first row of each block
    int compactRows_ = 0;
    qint64 rowsAffected_ = -1;
};

} // namespace db
