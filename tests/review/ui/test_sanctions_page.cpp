#include "GridWait.h"
#include "ScriptedPrompter.h"
#include "core/IniFile.h"
#include "gui/FilterRow.h"
#include "gui/GridView.h"
#include "gui/ResultGrid.h"
#include "gui/ResultModel.h"
#include "review/CaseData.h"
#include "review/ui/SankGrid.h"
#include "review/ui/SankModel.h"
#include "review/ui/TAllForm.h"
#include "review/ui/TGroupEditForm.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using review::ui::SankGrid;
using review::ui::SankModel;
using review::ui::TAllForm;
using testing_support::CaseData;

namespace {

// The sanctions page worked from the keyboard, as an expert enters sanctions in a day's work.
class SanctionsPageTest : public ::testing::Test {
protected:
    CaseData data{QStringLiteral("sqlite")};
    QTemporaryDir dir;
    core::IniFile ini{dir.filePath(QStringLiteral("korvalis.ini"))};
    testing_support::ScriptedPrompter prompter;
    review::ui::TGroupEditForm groupEdit{prompter};
    std::unique_ptr<TAllForm> form;
    QList<qint64> cases;

    void SetUp() override
    {
        const qint64 file = data.file(2024);
        for (int i = 0; i < 2; ++i)
            cases.append(data.caseOf(data.completedCase(file, 10000), 10000));
        form = std::make_unique<TAllForm>(data.connection(), ini, prompter, &groupEdit);
        form->resize(1000, 700);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(form->AllGridEh->applyFilter());
        ASSERT_TRUE(testing_support::fetched(*form->AllGridEh));
        settle();
    }
    void settle()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !form->tmr_SANK->isActive() && !form->StatusTimer->isActive(); }));
    }
    SankGrid* sank() const { return form->SankGrid_; }
    QTableView* view() const { return sank()->view(); }
    void sankKey(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target && view()->isAncestorOf(target) ? target : view(), k, m);
    }
    // The other case made current in the case grid, and its details loaded.
    void nextCase()
    {
        QTest::keyClick(form->AllGridEh->view(), Qt::Key_Down);
        settle();
    }
    qint64 stored() { return data.count(QStringLiteral("SELECT count(*) FROM SANK")); }
    bool sanctionsShownAsMoney() const
    {
        const QModelIndex sum = sank()->model()->index(0, SankModel::Sum);
        return sum.isValid() && sum.data().toString().contains(QLatin1Char(',')) &&
               (sum.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    }
};

TEST_F(SanctionsPageTest, ABlankNewRowIsNeverStored)
{
    struct Way {
        const char* name;
        std::function<void()> leave;
    };
    const Way ways[] = {{"another case made current", [this] { nextCase(); }},
                        {"the store button", [this] { sank()->postAction()->trigger(); }},
                        {"typed, Esc, another case",
                         [this] {
                             QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("15"));
                             sankKey(Qt::Key_Escape);
                             nextCase();
                         }},
                        {"a comment only, stored", [this] {
                             sank()->model()->setData(
                                 sank()->model()->index(sank()->model()->editedRow(), SankModel::Comment),
                                 QStringLiteral("потом"));
                             sank()->postAction()->trigger();
                         }}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        view()->setFocus();
        sank()->insertAction()->trigger();
        ASSERT_EQ(sank()->model()->editedRow(), sank()->model()->rowCount() - 1);
        way.leave();
        EXPECT_EQ(stored(), 0);
        EXPECT_EQ(sank()->model()->editedRow(), -1);
        EXPECT_EQ(sank()->model()->rowCount(), 0);
        EXPECT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join(QLatin1Char(';')).toStdString();
    }
}

TEST_F(SanctionsPageTest, EscGivesUpTheEditedRowAndAStoredOneKeepsItsValues)
{
    data.sanction(form->currentValue(QStringLiteral("SLUCH_ID_SLUCH")).toInteger(), 2500);
    ASSERT_TRUE(form->AllGridEh->applyFilter());
    ASSERT_TRUE(testing_support::fetched(*form->AllGridEh));
    settle();
    ASSERT_EQ(sank()->model()->rowCount(), 1);
    const QString before = sank()->model()->data(sank()->model()->index(0, SankModel::Sum)).toString();
    view()->setFocus();
    view()->setCurrentIndex(sank()->model()->index(0, SankModel::Sum));
    sank()->editAction()->trigger();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("99"));
    QTest::keyClick(editor, Qt::Key_Tab); // the cell takes 99, the row is being edited
    ASSERT_EQ(sank()->model()->editedRow(), 0);
    sankKey(Qt::Key_Escape);
    EXPECT_EQ(sank()->model()->editedRow(), -1);
    EXPECT_EQ(sank()->model()->data(sank()->model()->index(0, SankModel::Sum)).toString(), before);
    nextCase();
    EXPECT_EQ(data.count(QStringLiteral("SELECT count(*) FROM SANK WHERE S_SUM = 25")), 1);
}

TEST_F(SanctionsPageTest, InsertCtrlDelAndDownOnTheLastRow)
{
    view()->setFocus();
    sankKey(Qt::Key_Insert);
    ASSERT_EQ(sank()->model()->rowCount(), 1);
    SankModel* m = sank()->model();
    m->setData(m->index(0, SankModel::Sum), QStringLiteral("10"));
    m->setData(m->index(0, SankModel::Kind), 1);
    view()->setFocus();
    sankKey(Qt::Key_Down); // the row is stored, a new one follows
    EXPECT_EQ(stored(), 1);
    settle();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->editedRow(), 1);
    sankKey(Qt::Key_Escape);
    ASSERT_EQ(m->rowCount(), 1);

    prompter.answers = {false, true};
    view()->setFocus();
    view()->setCurrentIndex(m->index(0, 0));
    sankKey(Qt::Key_Delete); // a plain Del deletes nothing
    EXPECT_TRUE(prompter.shown.isEmpty());
    sankKey(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(stored(), 1);
    sankKey(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(prompter.texts(), (QStringList{QStringLiteral("Удалить запись?"), QStringLiteral("Удалить запись?")}));
}

} // namespace

namespace {

TEST_F(SanctionsPageTest, TheBrowserWithMoneySortMarkersAndASanction)
{
    data.sanction(cases[0], 5050);
    data.sanction(cases[1], 5050);
    ASSERT_TRUE(form->AllGridEh->applyFilter());
    ASSERT_TRUE(testing_support::fetched(*form->AllGridEh));
    settle();
    gui::ResultGrid* g = form->AllGridEh;
    const int sum = g->model()->fields().indexOf(QStringLiteral("Sluch_sum_m"));
    const int sank = g->model()->fields().indexOf(QStringLiteral("SANK_OUT"));
    EXPECT_TRUE(g->model()->index(0, sum).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    EXPECT_TRUE(g->model()->index(0, sank).data().toString().endsWith(QStringLiteral(",50")))
        << g->model()->index(0, sank).data().toString().toStdString();
    EXPECT_TRUE(sanctionsShownAsMoney());
}

} // namespace
