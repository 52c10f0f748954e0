#include "db/Session.h"
#include "db/sqlite/SqliteConnection.h"
#include "gui/GridView.h"
#include "gui/ResultGrid.h"
#include "gui/ResultModel.h"
#include "monitoring/ReturnData.h"
#include "monitoring/ui/PopulationForms.h"
#include "monitoring/ui/TForm1.h"
#include "monitoring/ui/TPrikaz23_Form.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>

namespace {

TEST(Prikaz23Form, FormsExportsTheCaseReturnAndWritesThePackets)
{
    testing_support::ReturnData data{QStringLiteral("sqlite")};
    data.connection().exec(QStringLiteral("INSERT INTO TKOMO_2 (IDUMP, IDOTD, LPU, PROF, KOEF_D, DATEBEG) "
                                          "VALUES (1, '83.18_790001', '790001', 60, 1.1, '2018-01-01 00:00:00.000')"));
    db::Session session(data.path() + QStringLiteral("/korvalis.ini"), data.path());
    session.setConnection(db::SqliteConnection::open(data.path() + QStringLiteral("/korvalis.db")));
    testing_support::FolderPrompter prompter;
    monitoring::ui::TPrikaz23_Form form(session, prompter);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Приказ №23"));
    ASSERT_EQ(form.periodChooser()->count(), 60);
    form.periodChooser()->setCurrentText(QStringLiteral("2018 03"));
    form.formButton()->click();
    form.formButton()->click();
    ASSERT_EQ(form.journalGrid()->model()->rowCount(), 2);
    const QString out = data.folder(QStringLiteral("out"));
    prompter.fileAnswers = {out};
    form.journalGrid()->setCurrent(0);
    form.exportButton()->click();
    testing_support::expectReturnFileShape(QDir(out).filePath(QStringLiteral("TKR79180001.xml")));
    // The journal's own listing: the grid shows file, year, month and export date, and the row's
    // code is what the delete takes.
    const gui::ResultModel* m = form.journalGrid()->model();
    QStringList headers;
    for (int c = 0; c < m->columnCount(); ++c)
        headers.append(m->headerData(c, Qt::Horizontal).toString());
    EXPECT_EQ(headers, (QStringList{QStringLiteral("Файл"), QStringLiteral("Год"), QStringLiteral("Месяц"),
                                    QStringLiteral("Дата выгрузки")}));
    EXPECT_EQ(m->result().value(0, u"day").toInteger(), 31);
    if (!qEnvironmentVariableIsEmpty("KORVALIS_SHOTS"))
        form.grab().save(qEnvironmentVariable("KORVALIS_SHOTS") + QStringLiteral("/returns-prikaz23.png"));
    const int unexported = m->result().value(0, u"data").isNull() ? 0 : 1;
    form.journalGrid()->setCurrent(unexported);
    prompter.answers = {true};
    form.deleteButton()->click();
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("Запись удалена"));
    ASSERT_EQ(form.journalGrid()->model()->rowCount(), 1);
    EXPECT_FALSE(form.journalGrid()->model()->result().value(0, u"data").isNull());

    prompter.fileAnswers = {out};
    form.packetButton(monitoring::Prikaz23Packet::Otdmo)->click();
    EXPECT_EQ(prompter.startFolders.last(), QString());
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("OK"));
    const QStringList lines = testing_support::returnLines(QDir(out).filePath(QStringLiteral("TKOMO79.xml")));
    EXPECT_TRUE(lines.contains(QStringLiteral("   <IDOTD>83.18_790001</IDOTD>")));
    // A folder that went away: the error, no "OK", no file.
    prompter.fileAnswers = {data.path() + QStringLiteral("/gone")};
    form.packetButton(monitoring::Prikaz23Packet::Bzst)->click();
    EXPECT_NE(prompter.texts().last(), QStringLiteral("OK"));
    EXPECT_FALSE(QFile::exists(data.path() + QStringLiteral("/gone/TBST79.xml")));
    EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("btn6"))->text(), QStringLiteral("КСЛП"));
}

} // namespace

namespace {

TEST(PopulationForms, DispensarisationAndHospitalisationJournalsFormAndExport)
{
    testing_support::ReturnData data{QStringLiteral("sqlite")};
    const qint64 file = data.file(QStringLiteral("DPM790001S79001_18031.xml"), 2018, 3);
    const qint64 zglv = data.base().insert(QStringLiteral("INSERT INTO ZGLV_PERS (FILENAME) VALUES ('LPM')"));
    const qint64 pers = data.base().insert(
        QStringLiteral("INSERT INTO PERS (ID_ZGLV_PERS, FAM, IM, DR, W, VPOLIS, NPOLIS) "
                       "VALUES (:Z, 'Иванов', 'Иван', '1960-05-05 00:00:00.000', 1, 3, '7900000000000001')"),
        {{QStringLiteral("Z"), zglv}});
    const qint64 pacient = data.base().insert(QStringLiteral("INSERT INTO PACIENT (ID_FILES, ID_PERS) VALUES (:F, :P)"),
                                              {{QStringLiteral("F"), file}, {QStringLiteral("P"), pers}});
    const qint64 zsl = data.base().insert(
        QStringLiteral("INSERT INTO Z_SL (ID_PACIENT, USL_OK, VIDPOM, OPLATA) VALUES (:P, 1, 31, 1)"),
        {{QStringLiteral("P"), pacient}});
    const qint64 sl = data.base().insert(
        QStringLiteral("INSERT INTO SLUCH (ID_Z_SL, ID_PACIENT, DATE_1, DATE_2, DS1, eperiod) "
                       "VALUES (:Z, :P, '2018-03-05 00:00:00.000', '2018-03-09 00:00:00.000', 'I10', '2018 03')"),
        {{QStringLiteral("Z"), zsl}, {QStringLiteral("P"), pacient}});
    data.base().insert(QStringLiteral("INSERT INTO USL (ID_SLUCH, CODE_USL) VALUES (:S, '36.21')"),
                       {{QStringLiteral("S"), sl}});
    db::Session session(data.path() + QStringLiteral("/korvalis.ini"), data.path());
    session.setConnection(db::SqliteConnection::open(data.path() + QStringLiteral("/korvalis.db")));
    testing_support::FolderPrompter prompter;
    monitoring::ui::Tmonitor_disp disp(session, prompter);
    monitoring::ui::Tmonitor_gosp gosp(session, prompter);
    const QString out = data.folder(QStringLiteral("out"));
    for (monitoring::ui::ReturnJournalDialog* form :
         std::initializer_list<monitoring::ui::ReturnJournalDialog*>{&disp, &gosp}) {
        form->show();
        ASSERT_EQ(form->periodChooser()->count(), 1);
        EXPECT_EQ(form->periodChooser()->itemText(0), QStringLiteral("2018 03"));
        form->periodChooser()->setCurrentIndex(0);
        form->formButton()->click();
        prompter.fileAnswers = {out};
        form->exportButton()->click();
        EXPECT_EQ(prompter.texts().last(), QStringLiteral("Завершено"));
    }
    EXPECT_EQ(disp.windowTitle(), QStringLiteral("monitor_disp"));
    EXPECT_EQ(gosp.windowTitle(), QStringLiteral("monitor_gosp"));
    for (const char* name : {"GT79180001.xml", "GV79180001.xml"}) {
        const QStringList lines = testing_support::returnLines(QDir(out).filePath(QLatin1String(name)));
        EXPECT_TRUE(lines.contains(QStringLiteral("         <ENP>7900000000000001</ENP>"))) << name;
    }
}

} // namespace

namespace {

TEST(Form1, EachTabListsItsSectionAndExportsEverySelectedRow)
{
    testing_support::ReturnData data{QStringLiteral("sqlite")};
    const qint64 file = data.file(QStringLiteral("HM790001S79001_18031.xml"), 2018, 3);
    const qint64 zglv = data.base().insert(QStringLiteral("INSERT INTO ZGLV_PERS (FILENAME) VALUES ('L')"));
    const qint64 pers = data.base().insert(QStringLiteral("INSERT INTO PERS (ID_ZGLV_PERS, W) VALUES (:Z, 1)"),
                                           {{QStringLiteral("Z"), zglv}});
    const qint64 pacient = data.base().insert(QStringLiteral("INSERT INTO PACIENT (ID_FILES, ID_PERS) VALUES (:F, :P)"),
                                              {{QStringLiteral("F"), file}, {QStringLiteral("P"), pers}});
    const qint64 zsl = data.base().insert(QStringLiteral("INSERT INTO Z_SL (ID_PACIENT, USL_OK) VALUES (:P, 1)"),
                                          {{QStringLiteral("P"), pacient}});
    for (const char* period : {"2018 03", "2018 04"})
        data.base().insert(QStringLiteral("INSERT INTO SLUCH (ID_Z_SL, ID_PACIENT, eperiod) VALUES (:Z, :P, :E)"),
                           {{QStringLiteral("Z"), zsl},
                            {QStringLiteral("P"), pacient},
                            {QStringLiteral("E"), QString::fromLatin1(period)}});
    db::Session session(data.path() + QStringLiteral("/korvalis.ini"), data.path());
    session.setConnection(db::SqliteConnection::open(data.path() + QStringLiteral("/korvalis.db")));
    testing_support::FolderPrompter prompter;
    monitoring::ui::TForm1 form(session, prompter);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Form1"));
    ASSERT_EQ(form.tabs()->count(), 3);
    EXPECT_EQ(form.tabs()->tabText(1), QStringLiteral("FC(МП)"));
    auto* fa = form.page(monitoring::Section8859::FA);
    auto* fc = form.page(monitoring::Section8859::FC);
    fa->periodChooser()->setCurrentText(QStringLiteral("2018 03"));
    for (int i = 0; i < 3; ++i)
        fa->formButton()->click();
    fc->periodChooser()->setCurrentText(QStringLiteral("2018 04"));
    fc->formButton()->click();
    ASSERT_EQ(fa->journalGrid()->model()->rowCount(), 3);
    form.tabs()->setCurrentIndex(1);
    EXPECT_EQ(fc->journalGrid()->model()->rowCount(), 1);
    fa->journalGrid()->view()->clearSelection();
    fa->exportButton()->click();
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("Нет выделеных записей"));
    EXPECT_EQ(prompter.shown.last().title, QStringLiteral("Внимание!"));
    fa->journalGrid()->view()->selectAll();
    const QString out = data.folder(QStringLiteral("out"));
    prompter.fileAnswers = {out};
    fa->exportButton()->click();
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("Завершено"));
    EXPECT_EQ(QDir(out).entryList(QDir::Files),
              (QStringList{QStringLiteral("FA79180001.xml"), QStringLiteral("FA79180002.xml"),
                           QStringLiteral("FA79180003.xml")}));
    EXPECT_EQ(data.count(QStringLiteral("SELECT COUNT(*) FROM [monitor_8859/91/i] WHERE DATA IS NOT NULL")), 3);
    form.tabs()->setCurrentIndex(0);
}

} // namespace
