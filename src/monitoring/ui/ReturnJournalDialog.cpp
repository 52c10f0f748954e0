#include "monitoring/ui/ReturnJournalDialog.h"

#include "core/Prompter.h"
#include "db/Session.h"
#include "gui/GridView.h"
#include "gui/QtPrompter.h"
#include "gui/ResultGrid.h"
#include "gui/ResultModel.h"
#include "gui/RunCommand.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace monitoring::ui {

ReturnJournalDialog::ReturnJournalDialog(db::Session& session, core::Prompter& prompter, const ReturnKind& kind,
                                         QWidget* parent)
    : QDialog(parent)
    , session_(session)
    , prompter_(prompter)
    , journal_(std::make_unique<ReturnJournal>(session.connection(), kind))
    , grid_(new gui::ResultGrid(prompter, this))
    , periods_(new QComboBox(this))
    , form_(new QPushButton(QStringLiteral("Сформировать"), this))
    , export_(new QPushButton(QStringLiteral("Выгрузить"), this))
    , delete_(new QPushButton(QStringLiteral("Удалить"), this))
    , body_(new QVBoxLayout)
{
    setWindowTitle(kind.title());
    resize(720, 480);
    grid_->setColumns({{QStringLiteral("FILENAME"), QStringLiteral("Файл"), 140},
                       {QStringLiteral("YEAR"), QStringLiteral("Год"), 60},
                       {QStringLiteral("MONTH"), QStringLiteral("Месяц"), 60},
                       {QStringLiteral("DATA"), QStringLiteral("Дата выгрузки"), 110}});
    grid_->setKeyField(kind.keyColumn());
    grid_->setFilterRowVisible(false);
    grid_->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    periods_->setObjectName(QStringLiteral("periodChooser"));
    periods_->setMinimumWidth(110);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(periods_);
    buttons->addWidget(form_);
    buttons->addStretch();
    buttons->addWidget(export_);
    buttons->addWidget(delete_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(grid_, 1);
    layout->addLayout(body_);

    connect(form_, &QPushButton::clicked, this, &ReturnJournalDialog::formChosen);
    connect(export_, &QPushButton::clicked, this, &ReturnJournalDialog::exportCurrent);
    connect(delete_, &QPushButton::clicked, this, &ReturnJournalDialog::deleteCurrent);
    connect(grid_, &gui::ResultGrid::currentRowChanged, this, [this] { currentRowChanged(); });
}

ReturnJournalDialog::~ReturnJournalDialog() = default;

void ReturnJournalDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    gui::runCommand(prompter_, [this] { reload(); });
}

std::optional<JournalRow> ReturnJournalDialog::currentRow() const
{
    const int row = grid_->currentRow();
    const gui::ResultModel* m = grid_->model();
    if (row < 0 || row >= m->rowCount())
        return std::nullopt;
    return ReturnJournal::rowOf(m->result(), m->fetchedRow(row));
}

void ReturnJournalDialog::reload(std::optional<qint64> keep)
{
    const QString chosen = periods_->currentText();
    periods_->clear();
    periods_->addItems(journal_->periods());
    periods_->setCurrentIndex(periods_->findText(chosen));
    grid_->setResult(journal_->rows());
    const int row = keep ? grid_->model()->rowOfKey(core::Value(*keep)) : -1;
    grid_->setCurrent(row >= 0 ? row : 0);
    currentRowChanged();
}

void ReturnJournalDialog::formChosen()
{
    gui::runCommand(prompter_, [this] {
        if (journal_->formCommand(periods_->currentText(), prompter_))
            reload();
    });
}

void ReturnJournalDialog::exportCurrent()
{
    const auto row = currentRow();
    if (!row)
        return;
    gui::runCommand(prompter_, [this, &row] {
        gui::QtProgress progress(this, true);
        const bool done = journal_->exportCommand(row->id, prompter_, session_.ini(), progress);
        if (done)
            reload(row->id);
    });
}

void ReturnJournalDialog::deleteCurrent()
{
    const auto row = currentRow();
    if (!row)
        return;
    gui::runCommand(prompter_, [this, &row] {
        if (journal_->deleteCommand(row->id, prompter_))
            reload();
    });
}

} // namespace monitoring::ui
