#include "gui/ResultModel.h"

#include "core/Money.h"

#include "core/Decimal.h"
#include "core/MoneyText.h"
#include "core/ValueText.h"

#include <QBrush>
#include <QColor>
#include <algorithm>
#include <numeric>

namespace gui {

namespace {

using Type = core::Value::Type;

bool isNumber(Type t)
{
    return t == Type::Integer || t == Type::Decimal || t == Type::Double;
}

// The exact sum of a column: integers and decimals without rounding, doubles by the decimals they stand for.
using ColumnSum = core::DecimalSum;

} // namespace

ResultModel::ResultModel(QObject* parent) : QAbstractTableModel(parent) {}

void ResultModel::setColumns(QList<GridColumn> columns)
{
    beginResetModel();
    columns_ = std::move(columns);
    declared_ = !columns_.isEmpty();
    sort_.clear();
    mapColumns();
    applySort();
    computeFooter();
    endResetModel();
}

QStringList ResultModel::fields() const
{
    QStringList out;
    for (const GridColumn& c : columns_)
        out.append(c.field);
    return out;
}

void ResultModel::setKeyField(const QString& field)
{
    keyField_ = field;
    keyColumn_ = result_.columnIndex(keyField_);
    marks_.clear();
}

void ResultModel::setResult(db::ResultSet result)
{
    beginResetModel();
    result_ = std::move(result);
    if (!declared_) {
        columns_.clear();
        for (const db::Column& c : result_.columns())
            columns_.append(GridColumn{c.name, c.name});
        sort_.erase(
            std::remove_if(sort_.begin(), sort_.end(), [&](const GridSort& s) { return s.column >= columns_.size(); }),
            sort_.end());
    }
    keyColumn_ = keyField_.isEmpty() ? -1 : result_.columnIndex(keyField_);
    mapColumns();
    applySort();
    computeFooter();
    // Marks of records that are no longer listed go; the others stay, in their marking order.
    QHash<QString, Mark> kept;
    for (int r = 0; r < rowCount() && !marks_.isEmpty(); ++r) {
        const auto it = marks_.constFind(markKey(r));
        if (it != marks_.cend())
            kept.insert(it.key(), it.value());
    }
    marks_ = std::move(kept);
    endResetModel();
    emit marksChanged();
}

void ResultModel::releaseRows()
{
    QHash<QString, Mark> marks = marks_;
    setResult(db::ResultSet(result_.columns()));
    marks_ = std::move(marks);
}

void ResultModel::clearRows()
{
    setResult(db::ResultSet(result_.columns()));
}

void ResultModel::mapColumns()
{
    resultColumn_.assign(std::size_t(columns_.size()), -1);
    for (int c = 0; c < columns_.size(); ++c)
        resultColumn_[std::size_t(c)] = result_.columnIndex(columns_[c].field);
}

core::Value::Type ResultModel::columnType(int column) const
{
    if (columns_[column].kind != Type::Null)
        return columns_[column].kind;
    const int rc = resultColumn_[std::size_t(column)];
    return rc < 0 ? Type::Text : result_.columns()[rc].type;
}

core::Value ResultModel::value(int row, int column) const
{
    const int rc = resultColumn_[std::size_t(column)];
    if (rc < 0)
        return {};
    return result_.cell(order_[std::size_t(row)], rc);
}

core::Value ResultModel::key(int row) const
{
    if (keyColumn_ < 0)
        return qint64(order_[std::size_t(row)]);
    return result_.cell(order_[std::size_t(row)], keyColumn_);
}

int ResultModel::rowOfKey(const core::Value& key) const
{
    if (key.isNull())
        return -1;
    for (int r = 0; r < rowCount(); ++r) {
        if (this->key(r) == key)
            return r;
    }
    // A key typed differently (an integer held as text, say) still finds its row.
    const QString text = key.toText();
    for (int r = 0; r < rowCount(); ++r) {
        if (this->key(r).toText() == text)
            return r;
    }
    return -1;
}

void ResultModel::setSort(QList<GridSort> sort)
{
    sort_ = std::move(sort);
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> fetched;
    for (const QModelIndex& i : before)
        fetched.push_back(order_[std::size_t(i.row())]);
    applySort();
    std::vector<int> position(order_.size());
    for (std::size_t r = 0; r < order_.size(); ++r)
        position[std::size_t(order_[r])] = int(r);
    QModelIndexList after;
    for (std::size_t i = 0; i < fetched.size(); ++i)
        after.append(index(position[std::size_t(fetched[i])], before[qsizetype(i)].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, 0, std::max(0, rowCount() - 1));
    emit sortChanged();
}

void ResultModel::clickSort(int column, bool add)
{
    QList<GridSort> next = sort_;
    const auto it = std::find_if(next.begin(), next.end(), [&](const GridSort& s) { return s.column == column; });
    if (add) {
        if (it != next.end())
            it->descending = !it->descending;
        else
            next.append({column, false});
    } else {
        const bool wasOnly = next.size() == 1 && it != next.end();
        next = {GridSort{column, wasOnly ? !it->descending : false}};
    }
    setSort(next);
}

std::optional<GridSort> ResultModel::sortOf(int column, int* place) const
{
    for (int i = 0; i < sort_.size(); ++i) {
        if (sort_[i].column == column) {
            if (place)
                *place = i + 1;
            return sort_[i];
        }
    }
    return std::nullopt;
}

void ResultModel::applySort()
{
    QList<db::SortKey> keys;
    for (const GridSort& s : sort_) {
        if (s.column < int(resultColumn_.size()) && resultColumn_[std::size_t(s.column)] >= 0)
            keys.append({resultColumn_[std::size_t(s.column)], s.descending});
    }
    order_ = db::sortedRows(result_, keys);
}

QString ResultModel::markKey(int row) const
{
    const core::Value k = key(row);
    const core::Value plain = k.type() == Type::Decimal ? core::Value(k.toDecimal().normalized()) : k;
    return QString::number(int(plain.type())) + QLatin1Char(':') + plain.toText();
}

bool ResultModel::isMarked(int row) const
{
    return !marks_.isEmpty() && marks_.contains(markKey(row));
}

void ResultModel::setMarked(int row, bool marked)
{
    const QString k = markKey(row);
    if (marked == marks_.contains(k))
        return;
    if (marked)
        marks_.insert(k, {++markSequence_, key(row)});
    else
        marks_.remove(k);
    emit headerDataChanged(Qt::Vertical, row, row);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::BackgroundRole});
    emit marksChanged();
}

void ResultModel::setAllMarked(bool marked)
{
    if (!marked) {
        marks_.clear();
    } else {
        for (int r = 0; r < rowCount(); ++r) {
            const QString k = markKey(r);
            if (!marks_.contains(k))
                marks_.insert(k, {++markSequence_, key(r)});
        }
    }
    if (rowCount() > 0) {
        emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
    }
    emit marksChanged();
}

QList<core::Value> ResultModel::markedKeys() const
{
    std::vector<const Mark*> marks;
    for (const Mark& m : marks_)
        marks.push_back(&m);
    std::sort(marks.begin(), marks.end(), [](const Mark* a, const Mark* b) { return a->sequence < b->sequence; });
    QList<core::Value> out;
    for (const Mark* m : marks)
        out.append(m->key);
    return out;
}

bool ResultModel::hasFooter() const
{
    return std::any_of(columns_.begin(), columns_.end(), [](const GridColumn& c) { return c.sum; });
}

QString ResultModel::footerText(int column) const
{
    return column < footer_.size() ? footer_[column] : QString();
}

void ResultModel::computeFooter()
{
    sums_.assign(std::size_t(columns_.size()), ColumnSum());
    addToFooter(0);
}

void ResultModel::addToFooter(int fromRow)
{
    for (int c = 0; c < columns_.size(); ++c) {
        const int rc = resultColumn_[std::size_t(c)];
        if (!columns_[c].sum || rc < 0)
            continue;
        ColumnSum& sum = sums_[std::size_t(c)];
        for (int r = fromRow; r < result_.rowCount(); ++r)
            sum.add(result_.cell(r, rc));
    }
    showFooter();
}

void ResultModel::showFooter()
{
    footer_ = QStringList(columns_.size(), QString());
    for (int c = 0; c < columns_.size(); ++c) {
        if (!columns_[c].sum || resultColumn_[std::size_t(c)] < 0)
            continue;
        const ColumnSum& sum = sums_[std::size_t(c)];
        footer_[c] = !sum.any()          ? (columns_[c].money ? QStringLiteral("0,00") : QStringLiteral("0"))
                     : columns_[c].money ? core::moneyText(sum.total())
                                         : core::valueText(sum.total());
    }
}

void ResultModel::startRows(const QList<db::Column>& columns)
{
    QHash<QString, Mark> marks = marks_;
    setResult(db::ResultSet(columns, db::ResultSet::Storage::Compact));
    marks_ = std::move(marks);
}

void ResultModel::appendRows(db::ResultSet&& block)
{
    if (block.isEmpty())
        return;
    const int from = result_.rowCount();
    beginInsertRows({}, from, from + block.rowCount() - 1);
    result_.appendRows(std::move(block));
    for (int r = from; r < result_.rowCount(); ++r)
        order_.push_back(r);
    addToFooter(from);
    endInsertRows();
}

void ResultModel::finishRows()
{
    if (!sort_.isEmpty())
        setSort(sort_);
}

int ResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(order_.size());
}

int ResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant ResultModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return columns_[index.column()].money ? core::moneyText(value(index.row(), index.column()))
                                              : core::valueText(value(index.row(), index.column()));
    case Qt::TextAlignmentRole:
        return columns_[index.column()].money || isNumber(value(index.row(), index.column()).type())
                   ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                   : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole: return isMarked(index.row()) ? QVariant(QBrush(QColor(255, 236, 160))) : QVariant();
    default: return {};
    }
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= columnCount())
            return {};
        if (role == Qt::DisplayRole)
            return columns_[section].caption();
        if (role == Qt::ToolTipRole)
            return columns_[section].title;
        return {};
    }
    if (section < 0 || section >= rowCount())
        return {};
    // Record numbers, with a mark sign on the marked rows.
    if (role == Qt::DisplayRole)
        return (isMarked(section) ? QStringLiteral("✓ ") : QString()) + QString::number(section + 1);
    if (role == Qt::TextAlignmentRole)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

} // namespace gui
