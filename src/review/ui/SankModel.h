#pragma once

#include "db/ResultSet.h"
#include "review/Sanctions.h"

#include <QAbstractTableModel>
#include <optional>
#include <vector>

namespace review::ui {

// The sanctions of one case as the sanctions page edits them: Сумма, Тип, Код отказа, Комментарий.
// One row at a time is being edited; a cell takes only a value the sanction can hold.
class SankModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Sum, Kind, Reason, Comment, ColumnCount };

    explicit SankModel(QObject* parent = nullptr);

    void setRows(const db::ResultSet& rows);
    void clear();

    const Sanction& sanction(int row) const { return rows_[std::size_t(row)]; }
    // The row being edited, or -1.
    int editedRow() const { return edited_; }
    void beginEdit(int row);
    // A new empty row at the end, being edited; returns its number.
    int insertNew();
    // Puts the edited row back as it was (a new one disappears).
    void cancelEdit();
    // The edited row is stored: it keeps its values and is no longer edited.
    void acceptEdit();
    void removeRowAt(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<Sanction> rows_;
    int edited_ = -1;
    std::optional<Sanction> before_; // the edited row as it was; nothing for a new row
};

} // namespace review::ui
