#include "gui/ResultGrid.h"

#include "core/Error.h"
#include "core/Prompter.h"
#include "core/TableExport.h"
#include "db/BackgroundQuery.h"
#include "db/Connection.h"
#include "db/FilterSyntax.h"
#include "gui/FetchBar.h"
#include "gui/FilterRow.h"
#include "gui/GridFooter.h"
#include "gui/GridHeader.h"
#include "gui/GridLayout.h"
#include "gui/GridTable.h"
#include "gui/GridView.h"
#include "gui/ResultModel.h"
#include "gui/RunCommand.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace gui {

namespace {

constexpr int kPageRows = 25;

bool isCopy(const QKeyEvent* e)
{
    if (!(e->modifiers() & Qt::ControlModifier))
        return false;
    // The Latin C, and the Cyrillic С that shares its key on a Russian layout.
    return e->key() == Qt::Key_C || e->key() == 0x0421 || e->text() == QStringLiteral("c") ||
           e->text() == QStringLiteral("C") || e->text() == QStringLiteral("с") || e->text() == QStringLiteral("С");
}

} // namespace

ResultGrid::ResultGrid(core::Prompter& prompter, QWidget* parent)
    : QWidget(parent)
    , prompter_(prompter)
    , model_(new ResultModel(this))
    , filter_(new FilterRow(this))
    , view_(new GridView(model_, filter_, this))
    , footer_(new GridFooter(view_, model_, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_);
    layout->addWidget(footer_);
    footer_->hide();
    view_->installEventFilter(this);
    view_->horizontalHeader()->setResizeContentsPrecision(200);

    connect(filter_, &FilterRow::confirmed, this, &ResultGrid::applyFilter);
    connect(view_->gridHeader(), &QHeaderView::sectionClicked, this, &ResultGrid::sortClicked);
    connect(view_->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
        if (!programmatic_)
            layoutTouched_ = true;
    });
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical) {
        if (programmatic_)
            return;
        layoutTouched_ = true;
        keptWidths_.insert(logical);
    });
    connect(view_->verticalHeader(), &QHeaderView::sectionClicked, this,
            [this](int row) { model_->setMarked(row, !model_->isMarked(row)); });
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        // A record the user goes to while the list still comes stays current.
        if (current.isValid() && !placing_)
            placed_ = true;
        emit currentRowChanged(current.isValid() ? current.row() : -1);
    });
}

ResultGrid::~ResultGrid()
{
    delete loader_; // stops the fetch and waits for its thread before the model goes
}

template <typename F>
void ResultGrid::programmatic(F&& f)
{
    ++programmatic_;
    const auto done = qScopeGuard([this] { --programmatic_; });
    f();
}

void ResultGrid::setColumns(QList<GridColumn> columns)
{
    model_->setColumns(std::move(columns));
    filter_->resize(model_->columnCount());
    programmatic([this] {
        for (int c = 0; c < model_->columnCount(); ++c) {
            const GridColumn& column = model_->column(c);
            if (column.width > 0)
                view_->setColumnWidth(c, column.width);
            view_->setColumnHidden(c, !column.visible);
        }
    });
    footer_->setVisible(model_->hasFooter());
    view_->setFrozenColumns(view_->frozenColumns());
}

void ResultGrid::setKeyField(const QString& field)
{
    model_->setKeyField(field);
}

void ResultGrid::setFilterRowVisible(bool visible)
{
    view_->gridHeader()->setFilterVisible(visible);
    view_->frozenHeader()->setFilterVisible(visible);
}

void ResultGrid::setStatement(db::Connection* connection, const QString& sql, const db::Params& params,
                              int timeoutSeconds)
{
    connection_ = connection;
    sql_ = sql;
    params_ = params;
    timeout_ = timeoutSeconds;
}

bool ResultGrid::open()
{
    pendingKey_ = {};
    pendingRecord_ = pendingColumn_ = -1;
    return run(sql_, params_);
}

bool ResultGrid::applyFilter()
{
    // The cells are read by the kinds of their columns: a grid never opened learns them first.
    if (!model_->result().hasColumns() && !open())
        return false;
    QList<db::FilterCondition> conditions;
    int firstBad = -1;
    for (int c = 0; c < model_->columnCount(); ++c) {
        if (!model_->column(c).filterable)
            continue;
        const db::FilterCell cell = db::parseFilterCell(filter_->text(c), model_->column(c).field,
                                                        model_->columnType(c));
        filter_->setError(c, cell.error);
        if (!cell.ok() && firstBad < 0)
            firstBad = c;
        if (cell.condition)
            conditions.append(*cell.condition);
    }
    if (firstBad >= 0) {
        if (QLineEdit* e = view_->gridHeader()->filterEditor(firstBad))
            e->setFocus();
        return false;
    }
    std::optional<db::FilteredStatement> statement;
    if (!runGuarded(prompter_, [&] {
            statement = db::applyFilters(sql_, params_, conditions, model_->fields(), groupFields_, groupMarker_);
        }))
        return false;
    if (!statement)
        return false; // a statement without a filter line takes no filter
    pendingKey_ = {};
    pendingRecord_ = pendingColumn_ = -1;
    return run(statement->sql, statement->params);
}

bool ResultGrid::run(const QString& sql, const db::Params& params)
{
    lastSql_ = sql;
    lastParams_ = params;
    if (!connection_)
        return false;
    // The rows shown go before the next ones are read: a re-run never holds two listings at once.
    model_->releaseRows();
    if (background_)
        return runGuarded(prompter_, [&] { startFetch(sql, params); });
    std::optional<db::ResultSet> result;
    if (!runCommand(prompter_, [&] { result = connection_->query(sql, params, timeout_); })) {
        model_->clearRows();
        return false;
    }
    setResult(std::move(*result));
    emit opened();
    return true;
}

void ResultGrid::setResult(db::ResultSet result)
{
    const int column = currentColumn();
    model_->setResult(std::move(result));
    if (fitOnOpen_)
        fitColumnsToContents();
    setCurrent(0, column);
}

void ResultGrid::startFetch(const QString& sql, const db::Params& params)
{
    if (!loader_) {
        db::BackgroundQuery::Handlers h;
        h.columns = [this](const QList<db::Column>& columns) { fetchedColumns(columns); };
        h.rows = [this](db::ResultSet&& block) { fetchedRows(std::move(block)); };
        h.finished = [this](db::BackgroundQuery::Outcome o, const QString& error) { fetchEnded(int(o), error); };
        loader_ = new db::BackgroundQuery(connection_->opener(), std::move(h), this);
    }
    openedSent_ = false;
    placed_ = false;
    fetchBar_->start();
    loader_->start(sql, params, timeout_);
}

void ResultGrid::setBackgroundFetch(bool on)
{
    background_ = on;
    if (!on || fetchBar_)
        return;
    fetchBar_ = new FetchBar(this);
    static_cast<QVBoxLayout*>(layout())->addWidget(fetchBar_);
    connect(fetchBar_, &FetchBar::cancelClicked, this, &ResultGrid::cancelFetch);
}

bool ResultGrid::fetching() const
{
    return loader_ && loader_->running();
}

void ResultGrid::cancelFetch()
{
    if (loader_)
        loader_->cancel();
}

void ResultGrid::fetchedColumns(const QList<db::Column>& columns)
{
    model_->startRows(columns);
}

void ResultGrid::fetchedRows(db::ResultSet&& block)
{
    const int from = model_->rowCount();
    model_->appendRows(std::move(block));
    if (from == 0 && fitOnOpen_)
        fitColumnsToContents();
    footer_->update();
    fetchBar_->rows(model_->rowCount());
    placeCurrent(from, false);
    if (!openedSent_) {
        openedSent_ = true;
        emit opened();
    }
}

void ResultGrid::placeCurrent(int fromRow, bool last)
{
    if (placed_)
        return;
    int row = -1;
    if (!pendingKey_.isNull()) {
        // Only the rows that came now are looked at: the record is sought once.
        for (int r = fromRow; r < model_->rowCount() && row < 0; ++r)
            row = model_->key(r) == pendingKey_ || model_->key(r).toText() == pendingKey_.toText() ? r : -1;
    } else if (pendingRecord_ >= 0) {
        row = model_->rowCount() > pendingRecord_ ? pendingRecord_ : -1;
    } else {
        row = model_->rowCount() > 0 ? 0 : -1;
    }
    if (row < 0 && last)
        row = pendingRecord_ >= 0 ? model_->rowCount() - 1 : 0;
    if (row < 0 || row >= model_->rowCount())
        return;
    placed_ = true;
    placing_ = true;
    setCurrent(row, pendingColumn_);
    placing_ = false;
    pendingKey_ = {};
    pendingRecord_ = -1;
}

void ResultGrid::fetchEnded(int outcome, const QString& error)
{
    using O = db::BackgroundQuery::Outcome;
    if (O(outcome) == O::Failed) {
        model_->clearRows();
        fetchBar_->done();
        runGuarded(prompter_, [&] { throw core::Error(error); });
    } else if (O(outcome) == O::Cancelled) {
        fetchBar_->interrupted(model_->rowCount());
    } else {
        fetchBar_->done();
    }
    model_->finishRows();
    placeCurrent(0, true);
    pendingKey_ = {};
    pendingRecord_ = pendingColumn_ = -1;
    if (!openedSent_) {
        openedSent_ = true;
        emit opened();
    }
    emit fetchFinished();
}

bool ResultGrid::reread(const core::Value& key)
{
    const int column = currentColumn();
    if (background_) {
        pendingKey_ = key;
        pendingColumn_ = column;
        return run(lastSql_, lastParams_);
    }
    if (!run(lastSql_, lastParams_))
        return false;
    const int row = model_->rowOfKey(key);
    setCurrent(row < 0 ? 0 : row, column);
    return true;
}

bool ResultGrid::rereadKeepRecord()
{
    const int row = currentRow();
    const int column = currentColumn();
    if (background_) {
        pendingRecord_ = std::max(row, 0);
        pendingColumn_ = column;
        return run(lastSql_, lastParams_);
    }
    if (!run(lastSql_, lastParams_))
        return false;
    setCurrent(std::min(std::max(row, 0), model_->rowCount() - 1), column);
    return true;
}

int ResultGrid::currentRow() const
{
    const QModelIndex i = view_->currentIndex();
    return i.isValid() ? i.row() : -1;
}

int ResultGrid::currentColumn() const
{
    const QModelIndex i = view_->currentIndex();
    return i.isValid() ? i.column() : -1;
}

void ResultGrid::setCurrent(int row, int column)
{
    if (row < 0 || row >= model_->rowCount() || model_->columnCount() == 0)
        return;
    if (column < 0 || column >= model_->columnCount() || view_->isColumnHidden(column)) {
        column = -1;
        for (int v = 0; v < view_->horizontalHeader()->count() && column < 0; ++v) {
            const int logical = view_->horizontalHeader()->logicalIndex(v);
            if (!view_->isColumnHidden(logical))
                column = logical;
        }
        if (column < 0)
            return;
    }
    view_->setCurrentIndex(model_->index(row, column));
}

core::Value ResultGrid::currentValue(const QString& field) const
{
    const int row = currentRow();
    const db::ResultSet& result = model_->result();
    const int column = result.columnIndex(field);
    if (row < 0 || column < 0 || row >= model_->rowCount())
        return {};
    return result.cell(model_->fetchedRow(row), column);
}

QString ResultGrid::currentText() const
{
    const QModelIndex i = view_->currentIndex();
    return i.isValid() ? model_->data(i).toString() : QString();
}

void ResultGrid::copyCurrentCell() const
{
    if (QClipboard* c = QGuiApplication::clipboard())
        c->setText(currentText());
}

void ResultGrid::setFrozenColumns(int count)
{
    view_->setFrozenColumns(count);
    footer_->update();
}

int ResultGrid::frozenColumns() const
{
    return view_->frozenColumns();
}

int ResultGrid::freezeToCurrentColumn()
{
    const int column = currentColumn();
    if (column < 0)
        return frozenColumns();
    setFrozenColumns(view_->horizontalHeader()->visualIndex(column) + 1);
    return frozenColumns();
}

void ResultGrid::restoreLayout(const core::IniFile& ini, const QString& section)
{
    programmatic([&] {
        const QList<int> sized = restoreColumnLayout(*view_->horizontalHeader(), model_->columns(), ini, section,
                                                     gridName_);
        keptWidths_.unite(QSet<int>(sized.begin(), sized.end()));
    });
    view_->setFrozenColumns(view_->frozenColumns());
}

bool ResultGrid::saveLayout(core::IniFile& ini, const QString& section)
{
    if (!layoutTouched_)
        return false;
    saveColumnLayout(*view_->horizontalHeader(), *model_, ini, section, gridName_);
    return true;
}

void ResultGrid::fitColumnsToContents()
{
    // Wide enough for a date, a sum or a surname; a longer text is for the tooltip or a wider column.
    constexpr int kWidestFit = 360;
    programmatic([this] {
        for (int c = 0; c < model_->columnCount(); ++c) {
            if (keptWidths_.contains(c) || view_->isColumnHidden(c))
                continue;
            view_->resizeColumnToContents(c);
            if (view_->columnWidth(c) > kWidestFit)
                view_->setColumnWidth(c, kWidestFit);
        }
    });
}

std::optional<QString> ResultGrid::saveRowsToFile(const QString& prefix)
{
    if (fetching()) {
        // A file of the rows come so far would pass for the whole list.
        prompter_.inform(QStringLiteral("Список ещё загружается. Сохраните его, когда загрузка закончится."));
        return std::nullopt;
    }
    model_->setAllMarked(true);
    const auto clear = qScopeGuard([this] { model_->setAllMarked(false); });
    int filterIndex = 0;
    const auto chosen = prompter_.saveFile(QStringLiteral("Сохранить как"), core::tableFileFilter(),
                                           prefix + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")),
                                           &filterIndex);
    if (!chosen)
        return std::nullopt;
    const core::TableFormat format = core::tableFormatAt(filterIndex);
    const QString path = core::withTableExtension(*chosen, format);
    if (!runCommand(prompter_, [&] { core::writeTable(path, format, GridTable(*model_, *view_->horizontalHeader())); }))
        return std::nullopt;
    return path;
}

bool ResultGrid::requireMarked() const
{
    if (model_->markedCount() > 0)
        return true;
    prompter_.ask(QStringLiteral("Нет выделеных записей"), QStringLiteral("Внимание!"), core::Prompter::Icon::Warning,
                  core::Prompter::Buttons::Ok);
    return false;
}

void ResultGrid::sortClicked(int logical)
{
    const auto* header = qobject_cast<GridHeader*>(sender());
    const Qt::KeyboardModifiers mods = header ? header->pressModifiers() : Qt::KeyboardModifiers();
    const int row = currentRow();
    const core::Value key = row >= 0 ? model_->key(row) : core::Value();
    const int column = currentColumn();
    model_->clickSort(logical, mods & (Qt::ControlModifier | Qt::ShiftModifier));
    // The current record stays current after the sort.
    if (row >= 0)
        setCurrent(std::max(0, model_->rowOfKey(key)), column);
}

bool ResultGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_ && event->type() == QEvent::KeyPress)
        return handleKey(static_cast<QKeyEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

void ResultGrid::moveRows(int delta)
{
    if (model_->rowCount() == 0)
        return;
    setCurrent(std::clamp(currentRow() + delta, 0, model_->rowCount() - 1), currentColumn());
}

bool ResultGrid::handleKey(QKeyEvent* e)
{
    if (isCopy(e)) {
        copyCurrentCell();
        return true;
    }
    if (!markingKeys_)
        return false;
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const bool keypad = mods & Qt::KeypadModifier;
    QHeaderView* header = view_->horizontalHeader();
    auto edgeColumn = [&](bool last) {
        for (int i = 0; i < header->count(); ++i) {
            const int logical = header->logicalIndex(last ? header->count() - 1 - i : i);
            if (!header->isSectionHidden(logical))
                return logical;
        }
        return -1;
    };
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: return false;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (ctrl)
            setCurrent(std::max(currentRow(), 0), edgeColumn(e->key() == Qt::Key_Right));
        return ctrl;
    case Qt::Key_PageUp: moveRows(-kPageRows); return true;
    case Qt::Key_PageDown: moveRows(kPageRows); return true;
    case Qt::Key_Home: setCurrent(0, currentColumn()); return true;
    case Qt::Key_End: setCurrent(model_->rowCount() - 1, currentColumn()); return true;
    case Qt::Key_Insert:
        if (mods & Qt::AltModifier)
            return true;
        if (shift)
            model_->setAllMarked(false);
        else if (ctrl)
            model_->setAllMarked(true);
        else if (const int row = currentRow(); row >= 0) {
            model_->setMarked(row, !model_->isMarked(row));
            moveRows(1);
        }
        return true;
    case Qt::Key_Asterisk:
        if (keypad)
            model_->setAllMarked(true);
        return true;
    case Qt::Key_Minus:
        if (keypad)
            model_->setAllMarked(false);
        return true;
    default: return true; // the case browser ignores every other key
    }
}

} // namespace gui
