#pragma once

#include "core/Value.h"
#include "db/Params.h"
#include "gui/GridColumn.h"

#include <QSet>
#include <QWidget>
#include <optional>

namespace core {
class IniFile;
class Prompter;
} // namespace core
namespace db {
class BackgroundQuery;
class Connection;
class ResultSet;
struct Column;
} // namespace db

namespace gui {

class FetchBar;
class FilterRow;
class GridFooter;
class GridView;
class ResultModel;

// The result grid every list screen uses: a statement's whole result on the client, shown under
// band titles, with a filter row that re-runs the statement through its filter line, local sort
// markers, record numbers, footer sums, marks that follow the records, frozen leading columns,
// and the shared operations: re-read and return, column layout in the settings file, save rows
// to a file.
class ResultGrid : public QWidget {
    Q_OBJECT
public:
    explicit ResultGrid(core::Prompter& prompter, QWidget* parent = nullptr);
    ~ResultGrid() override;

    void setColumns(QList<GridColumn> columns);
    void setKeyField(const QString& field);
    void setFilterRowVisible(bool visible);
    // The keys of the case browser: Insert marks, Page Up/Down move 25 records, every other key
    // but the listed ones is ignored.
    void setMarkingKeys(bool on) { markingKeys_ = on; }
    // Conditions on these fields (a grouped statement's totals) go to the statement's line beginning
    // with `marker` instead of its filter line, so they apply to the groups.
    void setGroupFilter(QStringList fields, QLatin1String marker)
    {
        groupFields_ = std::move(fields);
        groupMarker_ = marker;
    }
    // The statement runs on a thread of its own over a second connection to the same database:
    // open(), applyFilter() and the re-reads return at once, the rows show as they come under a
    // progress line with "Отмена", and fetchFinished() follows. The first rows become current.
    void setBackgroundFetch(bool on);
    bool fetching() const;
    // Stops the fetch; the rows that came stay, marked as an incomplete list.
    void cancelFetch();
    FetchBar* fetchBar() const { return fetchBar_; }
    // Fit every column to its content after each opening.
    void setFitColumnsOnOpen(bool on) { fitOnOpen_ = on; }

    // The statement the grid shows; its line beginning with "/*Filter*/" takes the filter row.
    void setStatement(db::Connection* connection, const QString& sql, const db::Params& params = {},
                      int timeoutSeconds = 240);
    // Runs the statement as it is stored. False when the server refused it (the grid is then empty).
    bool open();
    // Reads the filter row: a cell the column cannot take is marked and nothing runs; otherwise the
    // statement runs again with the conditions in its filter line.
    bool applyFilter();
    // Runs the last statement again, keeps the sort and the current column, and moves to the row
    // whose key equals `key` (the first row when it is gone).
    bool reread(const core::Value& key);
    // Runs the last statement again and goes back to the same record number.
    bool rereadKeepRecord();
    // For screens that fetch the rows themselves.
    void setResult(db::ResultSet result);

    ResultModel* model() const { return model_; }
    GridView* view() const { return view_; }
    FilterRow* filterRow() const { return filter_; }
    GridFooter* footer() const { return footer_; }
    QString lastStatement() const { return lastSql_; }

    int currentRow() const;
    int currentColumn() const;
    void setCurrent(int row, int column = -1);
    QString currentText() const;
    // The field of the current record, from the whole result (also a field no column shows); null when
    // there is no current record or no such field.
    core::Value currentValue(const QString& field) const;
    void copyCurrentCell() const;

    void setFrozenColumns(int count);
    int frozenColumns() const;
    // Freezes every column up to and including the current one; returns how many that is.
    int freezeToCurrentColumn();

    void setGridName(const QString& name) { gridName_ = name; }
    void restoreLayout(const core::IniFile& ini, const QString& section);
    // Writes the layout only when a column was moved or resized since the grid was made; true then.
    bool saveLayout(core::IniFile& ini, const QString& section);
    bool layoutTouched() const { return layoutTouched_; }
    // Fits each column to the wider of its title and its content, up to a limit; a width the user
    // gave (in the settings file or by hand) is kept.
    void fitColumnsToContents();

    // "Выгрузить сегмент": all rows marked, the save dialog, the file in the chosen format, marks
    // cleared whatever happened. Returns the file written.
    std::optional<QString> saveRowsToFile(const QString& prefix);
    // True when rows are marked; otherwise the system's warning is shown.
    bool requireMarked() const;

signals:
    void currentRowChanged(int row);
    void opened();
    // A background fetch has ended (complete, stopped or refused).
    void fetchFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool run(const QString& sql, const db::Params& params);
    void startFetch(const QString& sql, const db::Params& params);
    void fetchedColumns(const QList<db::Column>& columns);
    void fetchedRows(db::ResultSet&& block);
    void fetchEnded(int outcome, const QString& error);
    // Where the current record goes once its row has come (a re-read in the background).
    void placeCurrent(int fromRow, bool last);
    bool handleKey(QKeyEvent* event);
    void moveRows(int delta);
    void sortClicked(int logical);
    template <typename F>
    void programmatic(F&& f);

    core::Prompter& prompter_;
    ResultModel* model_;
    FilterRow* filter_;
    GridView* view_;
    GridFooter* footer_;
    FetchBar* fetchBar_ = nullptr;
    db::BackgroundQuery* loader_ = nullptr;
    bool background_ = false;
    bool openedSent_ = false;
    core::Value pendingKey_;
    int pendingRecord_ = -1;
    int pendingColumn_ = -1;
    bool placed_ = false;
    bool placing_ = false;
    db::Connection* connection_ = nullptr;
    QString sql_;
    db::Params params_;
    int timeout_ = 240;
    QString lastSql_;
    db::Params lastParams_;
    QString gridName_;
    QStringList groupFields_;
    QLatin1String groupMarker_;
    bool markingKeys_ = false;
    bool fitOnOpen_ = false;
    bool layoutTouched_ = false;
    QSet<int> keptWidths_;
    int programmatic_ = 0;
};

} // namespace gui
