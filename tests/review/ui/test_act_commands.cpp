#include "DocBuilder.h"
#include "GridWait.h"
#include "ScriptedPrompter.h"
#include "core/DbfReader.h"
#include "core/IniFile.h"
#include "db/Session.h"
#include "gui/FilterRow.h"
#include "gui/ResultGrid.h"
#include "gui/ResultModel.h"
#include "review/ActsData.h"
#include "review/IdentRequest.h"
#include "review/ui/ActCommands.h"
#include "review/ui/TAllForm.h"
#include "review/ui/TGroupEditForm.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

using review::ui::TAllForm;
using testing_support::ActCase;

namespace {

class ActCommandsTest : public ::testing::Test {
protected:
    testing_support::ActsData data{QStringLiteral("sqlite")};
    QTemporaryDir dir;
    db::Session session{dir.filePath(QStringLiteral("korvalis.ini")), dir.filePath(QStringLiteral("program"))};
    testing_support::ScriptedPrompter prompter;
    review::ui::TGroupEditForm groupEdit{prompter};
    std::unique_ptr<TAllForm> form;
    QStringList opened;
    QList<qint64> cases;
    QString out = dir.filePath(QStringLiteral("acts"));

    void SetUp() override
    {
        session.cod = QStringLiteral("79");
        session.mainDir = dir.filePath(QStringLiteral("program")) + QLatin1Char('/');
        QDir().mkpath(dir.filePath(QStringLiteral("program/templates")));
        const QByteArray body = "<w:p><w:r><w:t>LPU=</w:t></w:r><w:r><w:t>&lt;LPU&gt;</w:t></w:r></w:p>"
                                "<w:p><w:r><w:t>COD=&lt;COD&gt;</w:t></w:r></w:p>";
        for (const char* n : {"Act", "ActExp", "ActReExp"})
            ASSERT_TRUE(testing_support::DocBuilder::write(
                dir.filePath(QStringLiteral("program/templates/%1.docx").arg(QLatin1String(n))),
                testing_support::DocBuilder::docx(body)));
        review::IdentRequest::writeEmptyTemplate(review::IdentRequest::templatePath(session.mainDir));
        session.ini().writeString(QStringLiteral("Directory"), QStringLiteral("Acts"), out);
        for (int i = 0; i < 3; ++i)
            cases.append(data.add(ActCase()));
        form = std::make_unique<TAllForm>(data.connection(), session.ini(), prompter, &groupEdit);
        review::ui::installActCommands(*form, session, prompter, [this](const QString& p) { opened.append(p); });
        form->resize(1000, 700);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(form->AllGridEh->applyFilter());
        ASSERT_TRUE(testing_support::fetched(*form->AllGridEh));
        ASSERT_EQ(form->AllGridEh->model()->rowCount(), 3);
    }
    int rowOf(qint64 id) const { return form->AllGridEh->model()->rowOfKey(core::Value(id)); }
};

TEST_F(ActCommandsTest, TheActItemsMakeOneDocumentPerMarkedCaseInMarkingOrderAndOpenEach)
{
    for (const char* n : {"N7", "N10", "N11", "N6"})
        EXPECT_TRUE(form->action(QString::fromLatin1(n))->isEnabled()) << n;

    form->action(QStringLiteral("N6"))->trigger();
    ASSERT_EQ(prompter.texts(), QStringList{QStringLiteral("Нет выделеных записей")});
    EXPECT_TRUE(opened.isEmpty());

    gui::ResultModel* model = form->AllGridEh->model();
    model->setMarked(rowOf(cases[2]), true);
    model->setMarked(rowOf(cases[0]), true);
    form->action(QStringLiteral("N10"))->trigger();
    ASSERT_EQ(opened.size(), 2) << prompter.texts().join(u'\n').toStdString();
    EXPECT_TRUE(QFileInfo(opened[0]).fileName().startsWith(QStringLiteral("ActExp_%1_").arg(cases[2])));
    EXPECT_TRUE(QFileInfo(opened[1]).fileName().startsWith(QStringLiteral("ActExp_%1_").arg(cases[0])));
    EXPECT_EQ(QFileInfo(opened[0]).absolutePath(), QDir(out).absolutePath());
    // The marks stay.
    EXPECT_EQ(model->markedCount(), 2);

    // A broken template: one message, nothing opened.
    ASSERT_TRUE(
        testing_support::DocBuilder::write(dir.filePath(QStringLiteral("program/templates/Act.docx")), "broken"));
    opened.clear();
    prompter.shown.clear();
    form->action(QStringLiteral("N6"))->trigger();
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_TRUE(prompter.shown[0].text.contains(QStringLiteral("не является документом")))
        << prompter.shown[0].text.toStdString();
}

TEST_F(ActCommandsTest, TheRequestItemWritesTheMarkedCasesIntoTheChosenFolder)
{
    gui::ResultModel* model = form->AllGridEh->model();
    model->setMarked(rowOf(cases[1]), true);
    model->setMarked(rowOf(cases[0]), true);
    const QString folder = dir.filePath(QStringLiteral("ident"));
    QDir().mkpath(folder);
    prompter.fileAnswers.push_back(folder);
    form->action(QStringLiteral("N7"))->trigger();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("Идентификация"));
    const QStringList files = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    core::DbfReader r(QDir(folder).filePath(files[0]));
    QStringList values;
    ASSERT_TRUE(r.next(values));
    EXPECT_EQ(values[r.fieldIndex(u"RECID")].trimmed(), QString::number(cases[1]));
    ASSERT_TRUE(r.next(values));
    EXPECT_EQ(values[r.fieldIndex(u"RECID")].trimmed(), QString::number(cases[0]));
    EXPECT_FALSE(r.next(values));
    EXPECT_EQ(session.ini().readString(QStringLiteral("Directory"), QStringLiteral("identy")), folder);
}

} // namespace
