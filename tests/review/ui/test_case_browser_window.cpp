#include "GridWait.h"
#include "QtPrinters.h"
#include "ScriptedPrompter.h"
#include "core/IniFile.h"
#include "gui/FilterRow.h"
#include "gui/GridView.h"
#include "gui/ResultGrid.h"
#include "gui/ResultModel.h"
#include "review/CaseData.h"
#include "review/PaymentStatus.h"
#include "review/ui/SankGrid.h"
#include "review/ui/SankModel.h"
#include "review/ui/TAllForm.h"
#include "review/ui/TGroupEditForm.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using review::ui::TAllForm;
using testing_support::CaseData;

namespace {

class CaseBrowserTest : public ::testing::Test {
protected:
    CaseData data{QStringLiteral("sqlite")};
    QTemporaryDir dir;
    core::IniFile ini{dir.filePath(QStringLiteral("korvalis.ini"))};
    testing_support::ScriptedPrompter prompter;
    review::ui::TGroupEditForm groupEdit{prompter};
    std::unique_ptr<TAllForm> form;
    QList<qint64> zsls, cases;

    // `n` cases of one completed case each, the first `in2023` of them in a 2023 file.
    void fill(int n, int in2023 = 0)
    {
        const qint64 f23 = data.file(2023);
        const qint64 f24 = data.file(2024);
        for (int i = 0; i < n; ++i) {
            zsls.append(data.completedCase(i < in2023 ? f23 : f24, 10000));
            cases.append(data.caseOf(zsls.back(), 10000));
        }
    }
    void open()
    {
        form = std::make_unique<TAllForm>(data.connection(), ini, prompter, &groupEdit);
        form->resize(1000, 700);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void applyFilter(const QString& yearCondition = {})
    {
        gui::ResultGrid* g = form->AllGridEh;
        const int year = g->model()->fields().indexOf(QStringLiteral("Files_year"));
        g->filterRow()->setText(year, yearCondition);
        ASSERT_TRUE(g->applyFilter());
        ASSERT_TRUE(testing_support::fetched(*g));
    }
    // Until the details and status timers have fired: what they load is then on the page.
    void settle()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !form->tmr_SANK->isActive() && !form->StatusTimer->isActive(); }));
    }
    QString panel(int i) const { return form->panels[i]->text(); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(form->AllGridEh->view(), k, m); }
};

TEST_F(CaseBrowserTest, ANewBrowserIsEmptyWithItsColumnsPagesStatusAndMenu)
{
    fill(3);
    open();
    gui::ResultGrid* g = form->AllGridEh;
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Просмотр базы"));
    EXPECT_EQ(g->model()->rowCount(), 0);
    EXPECT_EQ(panel(0), QStringLiteral("Выставлено: "));
    EXPECT_EQ(panel(1), QStringLiteral("Принято:"));
    EXPECT_EQ(panel(2), QStringLiteral("Санкции: "));
    EXPECT_EQ(form->panels[0]->width(), 150);
    EXPECT_GE(form->panels[2]->width(), 50);
    EXPECT_EQ(g->frozenColumns(), 3);
    EXPECT_EQ(form->pages->tabText(0), QStringLiteral("Санкции"));
    EXPECT_EQ(form->pages->tabText(1), QStringLiteral("Услуги"));
    EXPECT_EQ(form->pages->currentIndex(), 0);
    const auto& columns = g->model()->columns();
    ASSERT_EQ(columns.size(), 78);
    EXPECT_EQ(columns.front().title, QStringLiteral("Счет|Имя файла"));
    EXPECT_EQ(columns[43].title, QStringLiteral("Случай|Сумма выставленая"));
    EXPECT_EQ(columns[71].title, QStringLiteral("Индивидуальные сведения|ОКАТО территории"));
    EXPECT_EQ(columns.back().title, QStringLiteral("Случай|Дисп.наблюдение"));
    QStringList summed;
    for (const auto& c : columns)
        if (c.sum)
            summed.append(c.field);
    EXPECT_EQ(summed, (QStringList{QStringLiteral("Sluch_sum_m"), QStringLiteral("SANK_OUT"),
                                   QStringLiteral("sluch_kd"), QStringLiteral("USL_KOL_USL")}));
    QStringList menu;
    for (QAction* a : form->PopupMenu1->actions())
        menu.append(a->isSeparator() ? QStringLiteral("-") : a->objectName() + QLatin1Char('=') + a->text());
    EXPECT_EQ(
        menu.join(QLatin1Char(';')),
        QStringLiteral(
            "N8=Копировать;-;N5=Редактирование выделеного;-;N1=Выгрузить сегмент;"
            "N4=Зафиксировать столбцы;N12=Снять фиксацию;N7=Выгрузить на идентификацию;-;N10=Акт  экспертизы качества;"
            "N11=Экспертное заключение;N6=Акт"));
    // A command on marked rows with none marked.
    form->action(QStringLiteral("N5"))->trigger();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("Нет выделеных записей"));
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("Внимание!"));
}

TEST_F(CaseBrowserTest, AnEmptyFilterListsEveryCaseOnceAndAYearOnlyThatYear)
{
    fill(5, 2);
    // A second service must not list its case twice.
    data.connection().exec(QStringLiteral("INSERT INTO USL (ID_SLUCH, CODE_USL, KOL_USL) VALUES (:S, 'B02', 2)"),
                           {{QStringLiteral("S"), cases[0]}});
    open();
    applyFilter();
    EXPECT_EQ(form->AllGridEh->model()->rowCount(), 5);
    applyFilter(QStringLiteral("2023"));
    EXPECT_EQ(form->AllGridEh->model()->rowCount(), 2);
}

TEST_F(CaseBrowserTest, DetailsFollowTheCaseCurrentWhenTheTimerFires)
{
    fill(6);
    data.sanction(cases[4], 2500);
    open();
    applyFilter();
    settle();
    review::ui::SankGrid* sank = form->SankGrid_;
    const int before = sank->loads();
    for (int i = 0; i < 4; ++i)
        key(Qt::Key_Down);
    // Scrolling inside the 50 ms loads nothing yet; the timer then loads the case current at that time.
    EXPECT_EQ(sank->loads(), before);
    settle();
    EXPECT_EQ(sank->loads(), before + 1);
    EXPECT_EQ(sank->caseId().toInteger(), cases[4]);
    EXPECT_EQ(sank->model()->rowCount(), 1);
    EXPECT_TRUE(panel(2).startsWith(QStringLiteral("Санкций: 25")));

    form->pages->setCurrentIndex(1);
    settle();
    const int services = form->serviceLoads();
    key(Qt::Key_Down);
    settle();
    EXPECT_EQ(form->serviceLoads(), services + 1);
    EXPECT_EQ(sank->loads(), before + 1); // the sanctions query is left as it was
    EXPECT_EQ(sank->caseId().toInteger(), cases[4]);
    EXPECT_EQ(form->GridEh_usl->model()->rowCount(), 1);
    EXPECT_EQ(form->GridEh_usl->model()->headerData(8, Qt::Horizontal).toString(), QStringLiteral("Код услуги"));
    form->pages->setCurrentIndex(0);
    settle();
    EXPECT_EQ(sank->caseId().toInteger(), cases[5]);
    // No sanctions: nothing after "Санкций: ", and the whole sum accepted.
    EXPECT_EQ(panel(2), QStringLiteral("Санкций: "));
    EXPECT_EQ(panel(0).mid(12), panel(1).mid(9));
}

TEST_F(CaseBrowserTest, PagesOfTwentyFiveAndFrozenColumnsKeptForTheNextStart)
{
    fill(60);
    open();
    applyFilter();
    gui::ResultGrid* g = form->AllGridEh;
    g->setCurrent(24, 0);
    key(Qt::Key_PageUp);
    EXPECT_EQ(g->currentRow(), 0);
    g->setCurrent(59 - 24, 0);
    key(Qt::Key_PageDown);
    EXPECT_EQ(g->currentRow(), 59);
    key(Qt::Key_Home);
    EXPECT_EQ(g->currentRow(), 0);
    key(Qt::Key_Insert);
    EXPECT_EQ(g->currentRow(), 1);
    EXPECT_TRUE(g->model()->isMarked(0));
    key(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(g->model()->markedCount(), 60);
    key(Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(g->model()->markedCount(), 0);
    key(Qt::Key_A); // swallowed
    EXPECT_EQ(g->currentRow(), 1);

    g->setCurrent(0, 4);
    form->action(QStringLiteral("N4"))->trigger();
    EXPECT_EQ(g->frozenColumns(), 5);
    EXPECT_EQ(ini.readString(QStringLiteral("Grid_All"), QStringLiteral("FrozenCols")), QStringLiteral("5"));
    form.reset();
    open();
    EXPECT_EQ(form->AllGridEh->frozenColumns(), 5);
}

TEST_F(CaseBrowserTest, ASegmentIsSavedWithEveryRowAndTheMarksClearedAfter)
{
    fill(4);
    open();
    applyFilter();
    const QString file = dir.filePath(QStringLiteral("segment"));
    prompter.fileAnswers.push_back(file);
    prompter.saveFilterIndex = 1; // CSV
    form->action(QStringLiteral("N1"))->trigger();
    QFile csv(file + QStringLiteral(".csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll().count('\n'), 5); // titles and four cases
    EXPECT_EQ(form->AllGridEh->model()->markedCount(), 0);
}

TEST_F(CaseBrowserTest, StoringAnOverLimitSanctionDeletesItAgainWithTheMessage)
{
    fill(1);
    data.connection().exec(QStringLiteral("UPDATE Z_SL SET OPLATA = 3"));
    data.sanction(cases[0], 4000);
    open();
    applyFilter();
    settle();
    review::ui::SankGrid* sank = form->SankGrid_;
    ASSERT_EQ(sank->model()->rowCount(), 1);
    sank->insertAction()->trigger();
    const int row = sank->model()->editedRow();
    ASSERT_EQ(row, 1);
    // Refused at the cell: not a number, a kind outside the list.
    EXPECT_FALSE(
        sank->model()->setData(sank->model()->index(row, review::ui::SankModel::Sum), QStringLiteral("много")));
    EXPECT_FALSE(sank->model()->setData(sank->model()->index(row, review::ui::SankModel::Kind), 7));
    EXPECT_TRUE(sank->model()->setData(sank->model()->index(row, review::ui::SankModel::Sum), QStringLiteral("70,00")));
    EXPECT_TRUE(sank->model()->setData(sank->model()->index(row, review::ui::SankModel::Kind), 2));
    sank->postAction()->trigger();
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Последняя запись была удалена. Выход за пределы суммы.")});
    EXPECT_EQ(data.oplata(zsls[0]).toInteger(), 3);
    settle();
    EXPECT_EQ(sank->model()->rowCount(), 1);
    EXPECT_EQ(form->currentValue(QStringLiteral("SLUCH_ID_SLUCH")).toInteger(), cases[0]);

    // Within the sum: stored, the list re-read and the status bar up to date.
    sank->insertAction()->trigger();
    sank->model()->setData(sank->model()->index(1, review::ui::SankModel::Sum), QStringLiteral("60"));
    // Without its kind it is refused, and stays to be completed.
    sank->postAction()->trigger();
    EXPECT_EQ(prompter.texts().value(1), QStringLiteral("Укажите тип санкции"));
    EXPECT_EQ(data.count(QStringLiteral("SELECT count(*) FROM SANK")), 1);
    EXPECT_FALSE(sank->model()->setData(sank->model()->index(1, review::ui::SankModel::Sum), QStringLiteral("-5")));
    EXPECT_FALSE(sank->model()->setData(sank->model()->index(1, review::ui::SankModel::Kind), QVariant()));
    sank->model()->setData(sank->model()->index(1, review::ui::SankModel::Kind), 1);
    sank->postAction()->trigger();
    settle();
    EXPECT_EQ(data.oplata(zsls[0]).toInteger(), 2);
    EXPECT_EQ(sank->model()->rowCount(), 2);
    EXPECT_TRUE(panel(1).startsWith(QStringLiteral("Принято: 0"))) << panel(1).toStdString();

    // Deleting asks first; cancelled, nothing goes.
    prompter.answers = {false, true};
    sank->view()->setCurrentIndex(sank->model()->index(1, 0));
    sank->deleteAction()->trigger();
    EXPECT_EQ(data.count(QStringLiteral("SELECT count(*) FROM SANK")), 2);
    sank->deleteAction()->trigger();
    EXPECT_EQ(data.count(QStringLiteral("SELECT count(*) FROM SANK")), 1);
    EXPECT_EQ(data.oplata(zsls[0]).toInteger(), 3);
}

TEST_F(CaseBrowserTest, AServerErrorWhileStoringIsShownAndTheRowStaysUnstored)
{
    fill(1);
    data.connection()
        .prepare(QStringLiteral("CREATE TRIGGER refuse_sank BEFORE INSERT ON SANK "
                                "BEGIN SELECT RAISE(ABORT, 'refused by the server'); END"))
        ->run({});
    open();
    applyFilter();
    settle();
    review::ui::SankGrid* sank = form->SankGrid_;
    sank->insertAction()->trigger();
    sank->model()->setData(sank->model()->index(0, review::ui::SankModel::Sum), QStringLiteral("10"));
    sank->model()->setData(sank->model()->index(0, review::ui::SankModel::Kind), 1);
    EXPECT_FALSE(sank->post());
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_TRUE(prompter.shown[0].text.contains(QStringLiteral("refused by the server")));
    EXPECT_EQ(sank->model()->editedRow(), 0);
    EXPECT_EQ(data.oplata(zsls[0]).toInteger(), 0);
}

TEST_F(CaseBrowserTest, ASettingsFileThatCannotBeWrittenIsReportedNotFatal)
{
    fill(1);
    // The settings file's folder is a plain file: every write fails, whoever runs the test.
    QFile blocker(dir.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    core::IniFile unwritable(dir.filePath(QStringLiteral("blocked/korvalis.ini")));
    auto browser = std::make_unique<TAllForm>(data.connection(), unwritable, prompter, &groupEdit);
    browser->action(QStringLiteral("N4"))->trigger();
    EXPECT_EQ(prompter.shown.size(), 1);
    browser->AllGridEh->view()->horizontalHeader()->resizeSection(1, 77);
    browser.reset(); // the layout is written on closing
    EXPECT_EQ(prompter.shown.size(), 2);
}

TEST_F(CaseBrowserTest, ComputedAmountsFilterAsNumbers)
{
    fill(3);
    data.sanction(cases[1], 2500);
    data.connection().exec(QStringLiteral("UPDATE USL SET TARIF = 100, SUMV_USL = 100 WHERE ID_SLUCH = :S"),
                           {{QStringLiteral("S"), cases[2]}});
    open();
    gui::ResultGrid* g = form->AllGridEh;
    const struct {
        const char* field;
        const char* cell;
        qint64 caseId;
    } filters[] = {{"SANK_OUT", ">0", cases[1]}, {"SANK_OUT", "25", cases[1]}, {"proc_taf", "100", cases[2]}};
    for (const auto& f : filters) {
        const int column = g->model()->fields().indexOf(QString::fromLatin1(f.field));
        ASSERT_GE(column, 0) << f.field;
        g->filterRow()->setText(column, QString::fromLatin1(f.cell));
        ASSERT_TRUE(g->applyFilter());
        ASSERT_TRUE(testing_support::fetched(*g));
        ASSERT_EQ(g->model()->rowCount(), 1) << f.field << " " << f.cell;
        const db::ResultSet& r = g->model()->result();
        EXPECT_EQ(r.cell(g->model()->fetchedRow(0), r.columnIndex(u"SLUCH_ID_SLUCH")).toInteger(), f.caseId);
        g->filterRow()->setText(column, QString());
    }
}

TEST_F(CaseBrowserTest, AFilterThatListsNothingClearsTheStatusBar)
{
    fill(2);
    data.sanction(cases[0], 1000);
    open();
    applyFilter();
    settle();
    ASSERT_TRUE(panel(0).contains(QStringLiteral("100"))) << panel(0).toStdString();
    applyFilter(QStringLiteral("1999"));
    settle();
    EXPECT_EQ(form->AllGridEh->model()->rowCount(), 0);
    EXPECT_EQ(panel(0), QStringLiteral("Выставлено: "));
    EXPECT_EQ(panel(1), QStringLiteral("Принято:"));
    EXPECT_EQ(panel(2), QStringLiteral("Санкции: "));
}

TEST_F(CaseBrowserTest, GroupEditDialogEnablesTheRefusalFieldsForCodeTwoOnly)
{
    review::ui::TGroupEditForm& d = groupEdit;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Редактировать"));
    EXPECT_FALSE(d.RadioGroup1->isEnabled());
    EXPECT_FALSE(d.reasonGroup->isEnabled());
    d.DBComboBoxEh1->setCurrentIndex(2);
    EXPECT_TRUE(d.RadioGroup1->isEnabled());
    EXPECT_TRUE(d.reasonGroup->isEnabled());
    d.DBComboBoxEh1->setCurrentIndex(3);
    EXPECT_FALSE(d.RadioGroup1->isEnabled());
    // Code 2 without its kind and reason keeps the dialog open.
    d.DBComboBoxEh1->setCurrentIndex(2);
    d.accept();
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Заполните все поля")});
    EXPECT_EQ(d.result(), 0);
}

TEST_F(CaseBrowserTest, GroupEditOnTheMarkedCases)
{
    fill(3);
    data.sanction(cases[1], 1000);
    open();
    applyFilter();
    gui::ResultGrid* g = form->AllGridEh;
    g->model()->setMarked(0, true);
    g->model()->setMarked(1, true);
    groupEdit.DBComboBoxEh1->setCurrentIndex(1);
    QTimer::singleShot(0, &groupEdit, [this] { groupEdit.accept(); });
    form->action(QStringLiteral("N5"))->trigger();
    ASSERT_TRUE(testing_support::fetched(*g));
    ASSERT_EQ(g->currentRow(), 0); // the same record number again
    const qint64 first = g->model()->value(0, g->model()->fields().indexOf(QStringLiteral("Z_SL_oplata"))).toInteger();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(data.count(QStringLiteral("SELECT count(*) FROM SANK")), 0);
    EXPECT_EQ(data.oplata(zsls[2]).toInteger(), 0);
}

} // namespace
