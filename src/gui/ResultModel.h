#pragma once

#include "core/Money.h"
#include "db/ResultSet.h"
#include "db/RowOrder.h"
#include "gui/GridColumn.h"

#include <QAbstractTableModel>
#include <QHash>
#include <vector>

namespace gui {

// A sort marker of a grid column, in the order the user set the markers.
struct GridSort {
    int column = 0;
    bool descending = false;
    bool operator==(const GridSort&) const = default;
};

// The rows of one result held on the client, shown through the declared columns, sorted locally
// by the sort markers and marked row by row. Marks are kept by the rows' key values, so a re-sort
// or a re-read keeps them on the same records.
class ResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultModel(QObject* parent = nullptr);

    // Without declared columns every column of the result is shown, titled by its name.
    void setColumns(QList<GridColumn> columns);
    const QList<GridColumn>& columns() const { return columns_; }
    const GridColumn& column(int column) const { return columns_[column]; }
    QStringList fields() const;
    // The field whose values identify a record; without one the marks follow the fetched position.
    void setKeyField(const QString& field);

    // A new result: sort markers stay and are applied again, marks stay on the records still there.
    void setResult(db::ResultSet result);
    // No rows, but the columns and their kinds kept (for a result the server refused).
    void clearRows();
    // The rows go while the marks stay for the result that follows (a re-run frees the old
    // listing before it reads the new one).
    void releaseRows();
    // A listing that comes in blocks: the columns first, then the blocks, shown as they arrive
    // (in arrival order; the sort markers apply once the listing is complete).
    void startRows(const QList<db::Column>& columns);
    void appendRows(db::ResultSet&& block);
    void finishRows();
    // Read fields with cell(): a listing that came in blocks is held compactly.
    const db::ResultSet& result() const { return result_; }
    core::Value::Type columnType(int column) const;

    // By shown row, in sort order.
    core::Value value(int row, int column) const;
    core::Value key(int row) const;
    int fetchedRow(int row) const { return order_[std::size_t(row)]; }
    // The first shown row whose key equals the value, or -1.
    int rowOfKey(const core::Value& key) const;

    const QList<GridSort>& sort() const { return sort_; }
    void setSort(QList<GridSort> sort);
    // A click on a title: alone it sorts by that column (turning the direction over when it was
    // the one marked); with `add` the column joins the markers or turns its own over.
    void clickSort(int column, bool add);
    // The column's marker and its place among the markers (1…), or nothing.
    std::optional<GridSort> sortOf(int column, int* place = nullptr) const;

    bool isMarked(int row) const;
    void setMarked(int row, bool marked);
    void setAllMarked(bool marked);
    int markedCount() const { return int(marks_.size()); }
    // Keys of the marked rows in the order they were marked.
    QList<core::Value> markedKeys() const;

    bool hasFooter() const;
    QString footerText(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void sortChanged();
    void marksChanged();

private:
    void mapColumns();
    void applySort();
    void computeFooter();
    void addToFooter(int fromRow);
    void showFooter();
    QString markKey(int row) const;

    QList<GridColumn> columns_;
    bool declared_ = false;
    QString keyField_;
    int keyColumn_ = -1;
    db::ResultSet result_;
    std::vector<int> resultColumn_; // per grid column, -1 when the result lacks it
    std::vector<int> order_;
    QList<GridSort> sort_;
    struct Mark {
        qint64 sequence;
        core::Value key;
    };
    QHash<QString, Mark> marks_;
    qint64 markSequence_ = 0;
    QStringList footer_;
    std::vector<core::DecimalSum> sums_; // per grid column
};

} // namespace gui
