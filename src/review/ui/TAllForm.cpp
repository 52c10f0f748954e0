#include "review/ui/TAllForm.h"

#include "gui/RunCommand.h"

#include "core/Error.h"
#include "core/IniFile.h"
#include "core/MoneyText.h"
#include "core/Prompter.h"
#include "core/ValueText.h"
#include "db/Connection.h"
#include "gui/GridView.h"
#include "gui/ResultGrid.h"
#include "gui/ResultModel.h"
#include "gui/RunCommand.h"
#include "review/CaseFields.h"
#include "review/GroupEdit.h"
#include "review/PaymentStatus.h"
#include "review/ui/CaseBrowserColumns.h"
#include "review/ui/SankGrid.h"
#include "review/ui/TGroupEditForm.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScopeGuard>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace review::ui {

namespace {

const QString kSection = QStringLiteral("Grid_All");
const QString kFrozen = QStringLiteral("FrozenCols");
constexpr int kDetailDelayMs = 50;

QTimer* oneShot(QObject* parent, const QString& name)
{
    auto* t = new QTimer(parent);
    t->setObjectName(name);
    t->setSingleShot(true);
    t->setInterval(kDetailDelayMs);
    return t;
}

} // namespace

TAllForm::TAllForm(db::Connection& connection, core::IniFile& ini, core::Prompter& prompter, TGroupEditForm* groupEdit,
                   QWidget* parent)
    : QWidget(parent)
    , connection_(connection)
    , ini_(ini)
    , prompter_(prompter)
    , groupEdit_(groupEdit)
{
    setObjectName(QStringLiteral("TAllForm"));
    setWindowTitle(QStringLiteral("Просмотр базы"));

    AllGridEh = new gui::ResultGrid(prompter, this);
    AllGridEh->setObjectName(QStringLiteral("AllGridEh"));
    AllGridEh->setGridName(QStringLiteral("AllGridEh"));
    AllGridEh->setColumns(caseBrowserColumns());
    AllGridEh->setKeyField(QStringLiteral("SLUCH_ID_SLUCH"));
    AllGridEh->setMarkingKeys(true);
    AllGridEh->setFitColumnsOnOpen(true);
    AllGridEh->setStatement(&connection, connection.statement(QStringLiteral("review_qry_view")), {}, 240);

    pages = new QTabWidget(this);
    SankGrid_ = new SankGrid(connection, prompter, pages);
    Tab_sank = SankGrid_;
    GridEh_usl = new gui::ResultGrid(prompter, pages);
    GridEh_usl->setObjectName(QStringLiteral("GridEh_usl"));
    GridEh_usl->setFilterRowVisible(false);
    GridEh_usl->setFitColumnsOnOpen(true);
    tab_usl = GridEh_usl;
    pages->addTab(Tab_sank, QStringLiteral("Санкции"));
    pages->addTab(tab_usl, QStringLiteral("Услуги"));
    pages->setCurrentWidget(Tab_sank);

    buildStatusBar();

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(AllGridEh);
    split->addWidget(pages);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(split);
    layout->addWidget(stat1);

    tmr_SANK = oneShot(this, QStringLiteral("tmr_SANK"));
    StatusTimer = oneShot(this, QStringLiteral("StatusTimer"));
    connect(tmr_SANK, &QTimer::timeout, this, &TAllForm::refreshDetails);
    connect(StatusTimer, &QTimer::timeout, this, &TAllForm::refreshStatus);
    connect(AllGridEh, &gui::ResultGrid::currentRowChanged, this, &TAllForm::caseMoved);
    connect(AllGridEh, &gui::ResultGrid::opened, this, &TAllForm::caseMoved); // a list of none moves to no case
    connect(pages, &QTabWidget::currentChanged, this, [this] { tmr_SANK->start(); });
    connect(SankGrid_, &SankGrid::changed, this, &TAllForm::sanctionsChanged);

    buildContextMenu();

    AllGridEh->restoreLayout(ini_, kSection);
    AllGridEh->setFrozenColumns(ini_.readString(kSection, kFrozen, QStringLiteral("3")).trimmed().toInt());
    // The empty first listing here, so the filter row knows the columns' kinds; every listing
    // after it comes in the background.
    AllGridEh->open();
    AllGridEh->setBackgroundFetch(true);
}

void TAllForm::buildStatusBar()
{
    stat1 = new QStatusBar(this);
    stat1->setObjectName(QStringLiteral("stat1"));
    stat1->setSizeGripEnabled(false);
    const QString initial[3] = {QStringLiteral("Выставлено: "), QStringLiteral("Принято:"),
                                QStringLiteral("Санкции: ")};
    const int widths[3] = {150, 150, 50};
    for (int i = 0; i < 3; ++i) {
        panels[i] = new QLabel(initial[i], stat1);
        // The sanctions panel widens beyond its 50 pixels: an amount there would be cut otherwise.
        if (i < 2)
            panels[i]->setFixedWidth(widths[i]);
        else
            panels[i]->setMinimumWidth(widths[i]);
        stat1->addWidget(panels[i], i < 2 ? 0 : 1);
    }
}

void TAllForm::buildContextMenu()
{
    PopupMenu1 = new QMenu(this);
    auto add = [this](const char* name, const QString& caption, auto slot) {
        QAction* a = PopupMenu1->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        if constexpr (!std::is_same_v<decltype(slot), std::nullptr_t>)
            connect(a, &QAction::triggered, this, slot);
        else
            a->setEnabled(false); // the act and request commands are put on by installActCommands
        return a;
    };
    add("N8", QStringLiteral("Копировать"), [this] { AllGridEh->copyCurrentCell(); });
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N3"));
    add("N5", QStringLiteral("Редактирование выделеного"), &TAllForm::editMarked);
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N9"));
    add("N1", QStringLiteral("Выгрузить сегмент"), &TAllForm::saveSegment);
    add("N4", QStringLiteral("Зафиксировать столбцы"), &TAllForm::freezeColumns);
    add("N12", QStringLiteral("Снять фиксацию"), [this] {
        AllGridEh->setFrozenColumns(0);
        ini_.writeInteger(kSection, kFrozen, 0);
    });
    add("N7", QStringLiteral("Выгрузить на идентификацию"), nullptr);
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N2"));
    add("N10", QStringLiteral("Акт  экспертизы качества"), nullptr);
    add("N11", QStringLiteral("Экспертное заключение"), nullptr);
    add("N6", QStringLiteral("Акт"), nullptr);
    AllGridEh->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(AllGridEh->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(AllGridEh->view()->viewport()->mapToGlobal(at)); });
}

TAllForm::~TAllForm()
{
    // A settings file that cannot be written is reported; it must not end the program.
    gui::runGuarded(prompter_, [this] { AllGridEh->saveLayout(ini_, kSection); });
}

QAction* TAllForm::action(const QString& name) const
{
    return PopupMenu1->findChild<QAction*>(name);
}

void TAllForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (maximised_)
        return;
    maximised_ = true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->showMaximized();
}

core::Value TAllForm::currentValue(const QString& field) const
{
    if (AllGridEh->currentRow() < 0 || AllGridEh->model()->result().columnIndex(field) >= 0)
        return AllGridEh->currentValue(field);
    // A field the listing does not carry is read for the current case alone.
    const core::Value caseId = AllGridEh->currentValue(QStringLiteral("SLUCH_ID_SLUCH"));
    return caseId.isNull() ? core::Value() : caseField(connection_, caseId, field);
}

void TAllForm::caseMoved()
{
    // A running timer keeps its time: quick scrolling loads the details once, for the case current then.
    if (!tmr_SANK->isActive())
        tmr_SANK->start();
    if (!StatusTimer->isActive())
        StatusTimer->start();
}

void TAllForm::refreshDetails()
{
    tmr_SANK->stop();
    gui::runGuarded(prompter_, [this] { showDetails(); });
}

void TAllForm::showDetails()
{
    const core::Value caseId = currentValue(QStringLiteral("sluch_id_sluch"));
    if (caseId.isNull() || caseId.toText().trimmed().isEmpty()) {
        SankGrid_->close();
        GridEh_usl->setResult(db::ResultSet());
        return;
    }
    if (pages->currentWidget() == Tab_sank) {
        SankGrid_->load(caseId, currentValue(QStringLiteral("Z_SL_ID_Z_SL")));
    } else {
        ++serviceLoads_;
        GridEh_usl->setStatement(&connection_, connection_.statement(QStringLiteral("review_qry_usl")),
                                 {{QStringLiteral("ID"), caseId}});
        GridEh_usl->open();
    }
}

void TAllForm::refreshStatus()
{
    StatusTimer->stop();
    // A list that shows nothing shows no amounts either.
    if (AllGridEh->currentRow() < 0) {
        panels[0]->setText(QStringLiteral("Выставлено: "));
        panels[1]->setText(QStringLiteral("Принято:"));
        panels[2]->setText(QStringLiteral("Санкции: "));
        return;
    }
    const core::Value billed = currentValue(QStringLiteral("sluch_sum_m"));
    const core::Value sanctions = currentValue(QStringLiteral("SANK_OUT"));
    panels[0]->setText(QStringLiteral("Выставлено: ") + core::moneyText(billed));
    const core::Decimal accepted(kopecks(billed) - kopecks(sanctions), 2);
    panels[1]->setText(QStringLiteral("Принято: ") + core::moneyText(accepted));
    panels[2]->setText(QStringLiteral("Санкций: ") + core::moneyText(sanctions));
}

void TAllForm::freezeColumns()
{
    gui::runGuarded(prompter_, [this] { ini_.writeInteger(kSection, kFrozen, AllGridEh->freezeToCurrentColumn()); });
}

void TAllForm::saveSegment()
{
    gui::runGuarded(prompter_, [this] { AllGridEh->saveRowsToFile(QStringLiteral("KORVALIS_")); });
}

void TAllForm::sanctionsChanged(Recomputation verdict)
{
    gui::runGuarded(prompter_, [this, verdict] { showSanctionsChanged(verdict); });
}

void TAllForm::showSanctionsChanged(Recomputation verdict)
{
    if (verdict == Recomputation::SumExceeded)
        prompter_.inform(QStringLiteral("Последняя запись была удалена. Выход за пределы суммы."));
    const core::Value caseId = currentValue(QStringLiteral("SLUCH_ID_SLUCH"));
    AllGridEh->reread(caseId);
    caseMoved();
}

void TAllForm::editMarked()
{
    gui::runGuarded(prompter_, [this] { editMarkedCases(); });
}

void TAllForm::editMarkedCases()
{
    if (!AllGridEh->requireMarked() || !groupEdit_)
        return;
    if (groupEdit_->exec() != QDialog::Accepted)
        return;
    const GroupEditChoice choice = groupEdit_->choice();
    // The marked cases in marking order, read before the list is re-read.
    QList<GroupEditCase> cases;
    const gui::ResultModel* model = AllGridEh->model();
    for (const core::Value& key : model->markedKeys()) {
        const int row = model->rowOfKey(key);
        if (row < 0)
            continue;
        const int fetched = model->fetchedRow(row);
        const db::ResultSet& r = model->result();
        cases.append(
            {r.cell(fetched, u"Z_SL_ID_Z_SL"), r.cell(fetched, u"SLUCH_ID_SLUCH"), r.cell(fetched, u"SLUCH_SUM_M")});
    }
    AllGridEh->setUpdatesEnabled(false);
    const auto resume = qScopeGuard([this] { AllGridEh->setUpdatesEnabled(true); });
    gui::runCommand(prompter_, [&] { applyGroupEdit(connection_, choice, cases); });
    AllGridEh->rereadKeepRecord();
}

} // namespace review::ui
