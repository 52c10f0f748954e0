#include "GridWait.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "core/IniFile.h"
#include "core/MoneyText.h"
#include "gui/FetchBar.h"
#include "gui/ResultGrid.h"
#include "gui/ResultModel.h"
#include "review/Acts.h"
#include "review/ActsData.h"
#include "review/IdentRequest.h"
#include "review/ui/TAllForm.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using review::ui::TAllForm;

namespace {

constexpr int kCases = 20000;

// Many one-service cases, made by the database itself from a table of digits (both engines' SQL).
// Keys come from the tables' identities, given in the order of i into fresh tables: each row's key is its i.
void fill(db::Connection& c, int cases)
{
    const QString numbers = QStringLiteral(
        "WITH d(i) AS (SELECT 0 UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 "
        "UNION ALL SELECT 5 UNION ALL SELECT 6 UNION ALL SELECT 7 UNION ALL SELECT 8 UNION ALL SELECT 9), "
        "n(i) AS (SELECT 1 + a.i + 10 * b.i + 100 * c.i + 1000 * e.i + 10000 * f.i FROM d a, d b, d c, d e, d f) ");
    const QString upTo = QStringLiteral(" FROM n WHERE n.i <= %1 ORDER BY n.i").arg(cases);
    c.exec(QStringLiteral("INSERT INTO FILES (NAME_FILE, CODE_MO, YEAR, MONTH, NSCHET, SUMMAV) "
                          "VALUES ('HM610099S61001_24011.xml', '610099', 2024, 1, '1', 0)"));
    c.exec(numbers +
           QStringLiteral("INSERT INTO PACIENT (ID_FILES, N_ZAP, VPOLIS, NPOLIS, SMO) "
                          "SELECT 1, i, 3, CAST(i AS varchar(20)), '61001'") +
           upTo);
    c.exec(numbers +
           QStringLiteral("INSERT INTO Z_SL (ID_PACIENT, IDCASE, USL_OK, SUMV, OPLATA) "
                          "SELECT i, i, 3, 100.50, 1") +
           upTo);
    c.exec(numbers +
           QStringLiteral("INSERT INTO SLUCH (ID_Z_SL, SL_ID, DS1, SUM_M, NHISTORY) "
                          "SELECT i, CAST(i AS varchar(20)), 'J06.9', 100.50, CAST(i AS varchar(20))") +
           upTo);
    c.exec(numbers +
           QStringLiteral("INSERT INTO USL (ID_SLUCH, IDSERV, CODE_USL, KOL_USL) "
                          "SELECT i, '1', 'B01', 1") +
           upTo);
}

qint64 heapInUse()
{
#ifdef __GLIBC__
    return qint64(mallinfo2().uordblks);
#else
    return -1;
#endif
}

// The case browser over a listing large enough to come in several blocks.
class BrowserFetch : public ::testing::TestWithParam<QString> {
protected:
    QTemporaryDir dir;
    testing_support::KorvalisDatabase base{GetParam(), dir};
    core::IniFile ini{dir.filePath(QStringLiteral("korvalis.ini"))};
    testing_support::ScriptedPrompter prompter;
    std::unique_ptr<TAllForm> form;
    gui::ResultGrid* grid = nullptr;

    void SetUp() override
    {
        fill(base.connection(), kCases);
        form = std::make_unique<TAllForm>(base.connection(), ini, prompter, nullptr);
        form->resize(1000, 700);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        grid = form->AllGridEh;
    }
    // Rows shown while the rest is still being fetched.
    bool firstRowsWhileFetching()
    {
        return QTest::qWaitFor([this] { return grid->model()->rowCount() > 0 && grid->fetching(); }, 30000);
    }
};

TEST_P(BrowserFetch, RowsShowAsTheyComeWhileTheWindowGoesOnWithItsOwnStatements)
{
    ASSERT_TRUE(grid->applyFilter());
    EXPECT_EQ(grid->model()->rowCount(), 0); // nothing read on the interface thread
    ASSERT_TRUE(firstRowsWhileFetching());
    EXPECT_TRUE(grid->fetchBar()->isVisible());
    // The first case is current: its sanctions and status come from the session's connection
    // while the listing still comes over the other one.
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_EQ(base.connection().query(QStringLiteral("SELECT count(*) FROM SLUCH")).value(0, 0).toInteger(), kCases);
    form->refreshStatus();
    EXPECT_EQ(form->panels[0]->text(), QStringLiteral("Выставлено: 100,50"));
    // A segment saved now would pass the rows come so far for the whole list.
    form->saveSegment();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_TRUE(prompter.shown[0].text.contains(QStringLiteral("ещё загружается")));
    EXPECT_EQ(grid->model()->markedCount(), 0);
    ASSERT_TRUE(testing_support::fetched(*grid));
    EXPECT_EQ(grid->model()->rowCount(), kCases);
    EXPECT_FALSE(grid->fetchBar()->isVisible());
    EXPECT_EQ(grid->model()->footerText(grid->model()->fields().indexOf(QStringLiteral("Sluch_sum_m"))),
              core::moneyText(core::Value(core::Decimal(qint64(kCases) * 10050, 2))));
    EXPECT_EQ(prompter.shown.size(), 1);
    // Read again to a record near the end (a sanction stored there): it is current once it has come.
    const core::Value late = grid->model()->key(kCases - 2);
    const int column = grid->model()->fields().indexOf(QStringLiteral("Pers_fam"));
    grid->setCurrent(kCases - 2, column);
    ASSERT_TRUE(grid->reread(late));
    ASSERT_TRUE(firstRowsWhileFetching());
    ASSERT_TRUE(testing_support::fetched(*grid));
    ASSERT_GE(grid->currentRow(), 0);
    EXPECT_EQ(grid->model()->key(grid->currentRow()), late);
    EXPECT_EQ(grid->currentColumn(), column);
}

TEST_P(BrowserFetch, CancelKeepsTheRowsThatCameMarkedIncompleteAndTheNextListingIsWhole)
{
    ASSERT_TRUE(grid->applyFilter());
    ASSERT_TRUE(firstRowsWhileFetching());
    QTest::mouseClick(grid->fetchBar()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(testing_support::fetched(*grid));
    const int kept = grid->model()->rowCount();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, kCases);
    EXPECT_TRUE(grid->fetchBar()->label()->text().contains(QStringLiteral("список неполон")));
    EXPECT_TRUE(prompter.shown.isEmpty()); // a stop is not an error
    // Both connections go on: the session's, and the one the listing comes over.
    EXPECT_EQ(base.connection().query(QStringLiteral("SELECT count(*) FROM USL")).value(0, 0).toInteger(), kCases);
    ASSERT_TRUE(grid->applyFilter());
    ASSERT_TRUE(testing_support::fetched(*grid));
    EXPECT_EQ(grid->model()->rowCount(), kCases);
    EXPECT_FALSE(grid->fetchBar()->isVisible());
}

TEST_P(BrowserFetch, ApplyingAgainFreesTheListingBeforeTheNextAndDoesNotGrow)
{
    ASSERT_TRUE(grid->applyFilter());
    ASSERT_TRUE(testing_support::fetched(*grid));
    const qint64 before = heapInUse();
    // Again while the first is still coming, then once more to the end.
    ASSERT_TRUE(grid->applyFilter());
    EXPECT_EQ(grid->model()->rowCount(), 0);
    ASSERT_TRUE(firstRowsWhileFetching());
    ASSERT_TRUE(grid->applyFilter());
    EXPECT_EQ(grid->model()->rowCount(), 0);
    ASSERT_TRUE(testing_support::fetched(*grid));
    EXPECT_EQ(grid->model()->rowCount(), kCases);
    if (before >= 0) {
        // A listing takes a few hundred bytes a case; holding two would add all of that again.
        EXPECT_LT(heapInUse() - before, qint64(kCases) * 100);
    }
}

TEST_P(BrowserFetch, AFilterTheServerRefusesIsShownOnceAndTheListIsEmpty)
{
    // A list the server cannot run: the view has lost the listed columns.
    base.connection().exec(QStringLiteral("DROP VIEW vView"));
    base.connection().exec(QStringLiteral("CREATE VIEW vView AS SELECT 1 AS SLUCH_ID_SLUCH"));
    ASSERT_TRUE(grid->applyFilter());
    ASSERT_TRUE(testing_support::fetched(*grid));
    EXPECT_EQ(grid->model()->rowCount(), 0);
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].icon, core::Prompter::Icon::Error);
    EXPECT_FALSE(grid->fetchBar()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Engines, BrowserFetch, ::testing::ValuesIn(testing_support::testEngines()),
                         [](const auto& p) { return p.param.toStdString(); });

// The windows that take their values from the browser's rows get what they would from the
// whole row of the view.
class BrowserRows : public ::testing::TestWithParam<QString> {};

TEST_P(BrowserRows, ActsRequestAndFieldsLeftOutOfTheListingGetTheViewsValues)
{
    testing_support::ActsData data(GetParam());
    testing_support::ActCase adult;
    adult.sanction = 25000;
    testing_support::ActCase newborn;
    newborn.novor = QStringLiteral("1");
    newborn.famP = QStringLiteral("Иванова");
    newborn.imP = QStringLiteral("Мария");
    newborn.otP = QStringLiteral("Петровна");
    newborn.wP = 2;
    newborn.drP = QDate(1990, 3, 1);
    newborn.uslOk = 3;
    const QList<qint64> ids{data.add(adult), data.add(newborn)};
    const db::ResultSet whole = review::casesById(data.connection(), ids);

    QTemporaryDir dir;
    core::IniFile ini(dir.filePath(QStringLiteral("korvalis.ini")));
    testing_support::ScriptedPrompter prompter;
    TAllForm form(data.connection(), ini, prompter, nullptr);
    ASSERT_TRUE(form.AllGridEh->applyFilter());
    ASSERT_TRUE(testing_support::fetched(*form.AllGridEh));
    const gui::ResultModel* m = form.AllGridEh->model();
    ASSERT_EQ(m->rowCount(), 2);
    QList<review::CaseRow> listed, full;
    for (int i = 0; i < ids.size(); ++i) {
        listed.append(review::CaseRow(m->result(), m->fetchedRow(m->rowOfKey(ids[i]))));
        full.append(review::CaseRow(whole, i));
    }

    const QDate today(2024, 3, 5);
    for (const review::ActKind kind :
         {review::ActKind::Act, review::ActKind::QualityExpertise, review::ActKind::Conclusion}) {
        for (int i = 0; i < ids.size(); ++i) {
            const auto a = review::actReplacements(kind, listed[i], QStringLiteral("Фонд"), today);
            const auto b = review::actReplacements(kind, full[i], QStringLiteral("Фонд"), today);
            ASSERT_EQ(a.size(), b.size());
            for (qsizetype r = 0; r < a.size(); ++r) {
                SCOPED_TRACE(a[r].placeholder.toStdString());
                EXPECT_EQ(a[r].value, b[r].value);
            }
        }
    }

    // The identification request: the same file from the listed rows as from the whole ones.
    const QString templ = dir.filePath(QStringLiteral("EmptyFIO.dbf"));
    review::IdentRequest::writeEmptyTemplate(templ);
    review::IdentRequest::Options options;
    options.templatePath = templ;
    options.now = QDateTime(today, QTime(10, 0));
    core::NoProgress progress;
    QDir().mkpath(dir.filePath(QStringLiteral("a")));
    QDir().mkpath(dir.filePath(QStringLiteral("b")));
    const auto fromListed = review::IdentRequest::write(listed, dir.filePath(QStringLiteral("a")), options, progress);
    const auto fromWhole = review::IdentRequest::write(full, dir.filePath(QStringLiteral("b")), options, progress);
    ASSERT_TRUE(fromListed && fromWhole);
    QFile fa(fromListed->path), fb(fromWhole->path);
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
    EXPECT_EQ(fa.readAll(), fb.readAll());

    // A field the listing leaves out is read for the current case.
    form.AllGridEh->setCurrent(m->rowOfKey(ids[1]));
    ASSERT_LT(m->result().columnIndex(u"Z_SL_LPU"), 0);
    EXPECT_EQ(form.currentValue(QStringLiteral("Z_SL_LPU")).toText(), whole.value(1, u"Z_SL_LPU").toText());
    EXPECT_EQ(form.currentValue(QStringLiteral("pers_fam_p")).toText(), QStringLiteral("Иванова"));
}

INSTANTIATE_TEST_SUITE_P(Engines, BrowserRows, ::testing::ValuesIn(testing_support::testEngines()),
                         [](const auto& p) { return p.param.toStdString(); });

} // namespace
