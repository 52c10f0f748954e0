#include "ReturnData.h"
#include "core/Error.h"
#include "core/IniFile.h"
#include "db/Connection.h"
#include "monitoring/Monitor15.h"
#include "monitoring/ReturnJournal.h"
#include "monitoring/ReturnXml.h"
#include "monitoring/SmpReturn.h"

#include <QDir>

namespace {

using namespace monitoring;
using testing_support::ReturnData;

TEST(FileNumbering, SmallestFreeNumberOfTheStem)
{
    struct Case {
        QStringList names;
        std::optional<int> number;
    };
    const QList<Case> cases = {
        {{QStringLiteral("OR79170001"), QStringLiteral("OR79170002"), QStringLiteral("OR79170004")}, 3},
        {{}, 1},
        {{QStringLiteral("OR79160001"), QStringLiteral("OR79160002")}, 1}, // another year
        {{QStringLiteral("OR79170001"), QStringLiteral("OR79170003")}, 2}, // a deleted 0002 comes back
        {{QStringLiteral("OR7917abcd"), QStringLiteral("OR79170001")}, 2}, // a name that is no number
        {{QStringLiteral("GR79170001")}, 1},                               // another kind
    };
    for (const Case& c : cases)
        EXPECT_EQ(freeFileNumber(c.names, QStringLiteral("OR7917")), c.number) << c.names.join(u',').toStdString();
    QStringList all;
    for (int n = 1; n <= 9999; ++n)
        all.append(fileName(QStringLiteral("OR7917"), n));
    EXPECT_EQ(freeFileNumber(all, QStringLiteral("OR7917")), std::nullopt);
    EXPECT_EQ(fileName(QStringLiteral("OR7917"), 3), QStringLiteral("OR79170003"));
}

TEST(PeriodText, OnlyYearSpaceTwoDigitMonth)
{
    EXPECT_EQ(Period::parse(QStringLiteral("2017 03"))->month, QStringLiteral("03"));
    for (const char* bad : {"2017-03", "201703", "2017 3", "2017 13", "2017 00", " 2017 03", "abcd 01", "2017 03 ", ""})
        EXPECT_FALSE(Period::parse(QString::fromLatin1(bad))) << bad;
    EXPECT_EQ(fileStem(QStringLiteral("OR79"), *Period::parse(QStringLiteral("2017 03"))), QStringLiteral("OR7917"));
}

TEST(ReturnValues, ConversionsAndTheElementWriter)
{
    struct Case {
        core::Value value;
        ValueKind kind;
        QString text;
    };
    const QList<Case> cases = {
        {QStringLiteral("1234,5"), ValueKind::Decimal, QStringLiteral("1234.50")},
        {QStringLiteral("1234,56"), ValueKind::Decimal, QStringLiteral("1234.56")},
        {QStringLiteral("1234"), ValueKind::Decimal, QStringLiteral("1234")},
        {core::Decimal(123450, 2), ValueKind::Decimal, QStringLiteral("1234.50")},
        {1234.5, ValueKind::Decimal, QStringLiteral("1234.50")},
        {QStringLiteral("05.03.2017"), ValueKind::Date, QStringLiteral("2017-03-05")},
        {QDate(2017, 3, 5), ValueKind::Date, QStringLiteral("2017-03-05")},
        {QDate(2017, 3, 5), ValueKind::Text, QStringLiteral("05.03.2017")},
        {core::Value(), ValueKind::Date, QString()},
        {qint64(42), ValueKind::Text, QStringLiteral("42")},
        {qint64(-7), ValueKind::Decimal, QStringLiteral("-7")},
        {core::Decimal(100, 2), ValueKind::Decimal, QStringLiteral("1")},
        {core::Decimal(-550, 2), ValueKind::Decimal, QStringLiteral("-5.50")},
        {core::Decimal(1234, 3), ValueKind::Decimal, QStringLiteral("1.234")},
        {core::Decimal(123450, 2), ValueKind::Text, QStringLiteral("1234,5")},
        {QDateTime(QDate(2017, 3, 5), QTime(13, 30)), ValueKind::Date, QStringLiteral("2017-03-05")},
        {QString(), ValueKind::Text, QString()},
    };
    // The writer turns integers, dates and decimals into bytes without a text: each case must come
    // out as the conversion gives it, or not at all when that is empty.
    ReturnDocument each;
    QStringList expected{QString::fromLatin1(core::XmlLineWriter::kDeclaration)};
    for (const Case& c : cases) {
        EXPECT_EQ(returnText(c.value, c.kind), c.text) << c.text.toStdString();
        each.writer(u"V", c.value, c.kind);
        if (!c.text.isEmpty())
            expected.append(QStringLiteral("         <V>%1</V>").arg(c.text));
    }
    EXPECT_EQ(each.bytes(), returnFileBytes(expected));

    db::ResultSet r({{QStringLiteral("SUM")}, {QStringLiteral("EMPTY")}, {QStringLiteral("NAME")}});
    r.appendRow({core::Decimal(123450, 2), QString(), QStringLiteral("ООО \"Ромашка\" & <Лютик> ✓")});
    ReturnDocument doc;
    doc.toxml(r, 0, ValueKind::Decimal, QStringLiteral("SUM"));
    doc.toxml(r, 0, ValueKind::Text, QStringLiteral("EMPTY"));
    doc.toxml(r, 0, ValueKind::Text, QStringLiteral("NAME"));
    doc.element(QStringLiteral("FIRSTNAME"), QString(), 3);
    doc.close(u"ZAP", 5);
    EXPECT_EQ(doc.bytes(), QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
                                      "         <SUM>1234.50</SUM>\r\n"
                                      "         <NAME>\xce\xce\xce \"\xd0\xee\xec\xe0\xf8\xea\xe0\" &amp; "
                                      "&lt;\xcb\xfe\xf2\xe8\xea&gt; &#10003;</NAME>\r\n"
                                      "   <FIRSTNAME></FIRSTNAME>\r\n"
                                      "     </ZAP>\r\n"));
}

class JournalTest : public ::testing::TestWithParam<QString> {
protected:
    ReturnData data{GetParam()};
    SmpReturn smp; // forming names the file and nothing more
    ReturnJournal journal{data.connection(), smp};
    testing_support::FolderPrompter prompter;

    void addNames(const QStringList& names)
    {
        for (const QString& n : names)
            data.base().insert(QStringLiteral("INSERT INTO SMP_journal (YEAR, MONTH, FILENAME) VALUES (:Y, '01', :N)"),
                               {{QStringLiteral("Y"), QStringLiteral("20") + n.mid(4, 2)}, {QStringLiteral("N"), n}});
    }
    QStringList names()
    {
        QStringList out;
        for (const JournalRow& r : journal.journal())
            out.append(r.fileName);
        out.sort();
        return out;
    }
};

TEST_P(JournalTest, FormingTakesTheSmallestFreeNumberOfTheYear)
{
    addNames({QStringLiteral("GR79170001"), QStringLiteral("GR79170002"), QStringLiteral("GR79170004"),
              QStringLiteral("GR79160005")});
    const JournalRow third = journal.form(QStringLiteral("2017 05"));
    EXPECT_EQ(third.fileName, QStringLiteral("GR79170003"));
    EXPECT_EQ(third.year, QStringLiteral("2017"));
    EXPECT_EQ(third.month, QStringLiteral("05"));
    EXPECT_EQ(journal.row(third.id)->fileName, QStringLiteral("GR79170003"));
    EXPECT_EQ(journal.form(QStringLiteral("2018 01")).fileName, QStringLiteral("GR79180001"));

    const qint64 second = data.count(QStringLiteral("SELECT ID FROM SMP_journal WHERE FILENAME = 'GR79170002'"));
    EXPECT_TRUE(journal.remove(second));
    EXPECT_EQ(journal.form(QStringLiteral("2017 06")).fileName, QStringLiteral("GR79170002"));
    EXPECT_EQ(journal.form(QStringLiteral("2017 06")).fileName, QStringLiteral("GR79170005"));
}

TEST_P(JournalTest, ABadPeriodOrAFullYearLeavesTheJournalAsItWas)
{
    addNames({QStringLiteral("GR79170001")});
    for (const char* bad : {"2017-03", "03 2017", "2017 13"})
        EXPECT_THROW(journal.form(QString::fromLatin1(bad)), core::Error) << bad;
    EXPECT_FALSE(journal.formCommand(QString(), prompter)); // nothing chosen: nothing happens
    EXPECT_TRUE(prompter.shown.isEmpty());
    EXPECT_EQ(names(), QStringList{QStringLiteral("GR79170001")});

    // The unique file name stops a second row of one name whoever inserts it.
    EXPECT_ANY_THROW(addNames({QStringLiteral("GR79170001")}));
    for (int n = 2; n <= 9999; ++n)
        data.connection().exec(
            QStringLiteral("INSERT INTO SMP_journal (YEAR, MONTH, FILENAME) VALUES ('2019', '01', :N)"),
            {{QStringLiteral("N"), fileName(QStringLiteral("GR7919"), n)}});
    data.connection().exec(
        QStringLiteral("INSERT INTO SMP_journal (YEAR, MONTH, FILENAME) VALUES ('2019', '01', 'GR79190001')"));
    try {
        journal.form(QStringLiteral("2019 02"));
        ADD_FAILURE() << "forming past 9999 was not refused";
    } catch (const core::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("исчерпаны"))) << e.message().toStdString();
    }
    EXPECT_EQ(data.count(QStringLiteral("SELECT COUNT(*) FROM SMP_journal")), 10000);
}

TEST_P(JournalTest, TheFirstExportFixesTheDateLaterExportsKeepIt)
{
    const JournalRow row = journal.form(QStringLiteral("2017 03"));
    const QString out = data.folder(QStringLiteral("out"));
    journal.setToday([] { return QDate(2017, 4, 5); });
    core::NoProgress noProgress;
    const QString path = journal.exportTo(row.id, out, noProgress);
    EXPECT_EQ(path, QDir(out).filePath(QStringLiteral("GR79170001.xml")));
    EXPECT_EQ(journal.row(row.id)->data, QDateTime(QDate(2017, 4, 5), QTime(0, 0), Qt::UTC));
    const QStringList first = testing_support::returnLines(path);
    EXPECT_TRUE(first.contains(QStringLiteral("     <DATA>2017-04-05</DATA>")));

    journal.setToday([] { return QDate(2017, 6, 1); });
    journal.exportTo(row.id, out, noProgress);
    EXPECT_EQ(testing_support::returnLines(path), first);
    EXPECT_EQ(journal.row(row.id)->data, QDateTime(QDate(2017, 4, 5), QTime(0, 0), Qt::UTC));
    testing_support::expectReturnFileShape(path);
}

TEST_P(JournalTest, DeleteAsksAndIsRefusedOnceExported)
{
    const JournalRow a = journal.form(QStringLiteral("2017 03"));
    const JournalRow b = journal.form(QStringLiteral("2017 03"));
    prompter.answers = {false};
    EXPECT_FALSE(journal.deleteCommand(a.id, prompter));
    EXPECT_TRUE(journal.row(a.id));
    EXPECT_EQ(prompter.shown.last().text, QStringLiteral("Вы действительно хотите удалить файл?"));
    EXPECT_EQ(prompter.shown.last().title, QStringLiteral("Внимание"));
    EXPECT_EQ(prompter.shown.last().buttons, core::Prompter::Buttons::OkCancel);

    EXPECT_TRUE(journal.deleteCommand(a.id, prompter));
    EXPECT_FALSE(journal.row(a.id));
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("Запись удалена"));

    core::NoProgress progress;
    journal.exportTo(b.id, data.folder(QStringLiteral("out")), progress);
    prompter.shown.clear();
    EXPECT_FALSE(journal.deleteCommand(b.id, prompter));
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("По файлу проводилась выгрузка! Удаление невозможно!")});
    EXPECT_FALSE(journal.remove(b.id)); // the rule holds below the dialog too
    EXPECT_TRUE(journal.row(b.id));
}

TEST_P(JournalTest, ARowDeletedElsewhereOrAFolderThatIsNoneLeaveNoFileAndNoStamp)
{
    const JournalRow row = journal.form(QStringLiteral("2017 03"));
    const QString out = data.folder(QStringLiteral("out"));
    core::NoProgress progress;

    EXPECT_THROW(journal.exportTo(row.id, QDir(out).filePath(QStringLiteral("missing")), progress), core::Error);
    QFile plainFile(QDir(out).filePath(QStringLiteral("a-file")));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();
    EXPECT_THROW(journal.exportTo(row.id, plainFile.fileName(), progress), core::Error);
    // A file that cannot be put in place (here a folder holds its name; a full disk fails alike)
    // leaves no half file and no stamp.
    ASSERT_TRUE(QDir(out).mkdir(row.fileName + QStringLiteral(".xml")));
    EXPECT_THROW(journal.exportTo(row.id, out, progress), core::FileError);
    EXPECT_TRUE(QDir(out).rmdir(row.fileName + QStringLiteral(".xml")));
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("a-file")});
    EXPECT_FALSE(journal.row(row.id)->exported());

    data.connection().exec(QStringLiteral("DELETE FROM SMP_journal WHERE ID = :ID"), {{QStringLiteral("ID"), row.id}});
    EXPECT_THROW(journal.exportTo(row.id, out, progress), core::Error);
    EXPECT_FALSE(QFile::exists(QDir(out).filePath(row.fileName + QStringLiteral(".xml"))));
    prompter.shown.clear();
    EXPECT_TRUE(journal.deleteCommand(row.id, prompter));
    EXPECT_TRUE(prompter.texts().constFirst().contains(QStringLiteral("удалили с другого рабочего места")));
}

TEST_P(JournalTest, TheExportFolderIsRememberedAndAGoneOneStillLetsTheUserChoose)
{
    const JournalRow row = journal.form(QStringLiteral("2017 03"));
    core::IniFile ini(data.path() + QStringLiteral("/korvalis.ini"));
    const QString gone = data.folder(QStringLiteral("gone")), chosen = data.folder(QStringLiteral("chosen"));
    ini.writeString(QStringLiteral("Directory"), QStringLiteral("ExportXML"), gone);
    QDir(gone).removeRecursively();
    core::NoProgress progress;

    prompter.fileAnswers = {QVariant()}; // cancelled: nothing happens
    EXPECT_FALSE(journal.exportCommand(row.id, prompter, ini, progress));
    EXPECT_FALSE(journal.row(row.id)->exported());

    prompter.fileAnswers = {chosen};
    EXPECT_TRUE(journal.exportCommand(row.id, prompter, ini, progress));
    EXPECT_EQ(prompter.startFolders, (QStringList{QString(), QString()}));
    EXPECT_EQ(ini.readString(QStringLiteral("Directory"), QStringLiteral("ExportXML")), chosen);
    EXPECT_TRUE(QFile::exists(QDir(chosen).filePath(QStringLiteral("GR79170001.xml"))));
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("Завершено"));

    prompter.fileAnswers = {chosen};
    EXPECT_TRUE(journal.exportCommand(row.id, prompter, ini, progress));
    EXPECT_EQ(prompter.startFolders.last(), chosen);
}

// Cancels at the first step it is told of.
class CancellingProgress : public core::Progress {
public:
    void begin(const QString&, qint64) override {}
    void advance(qint64, const QString&) override { cancelled_ = true; }
    void end() override {}
    bool cancelled() const override { return cancelled_; }

private:
    bool cancelled_ = false;
};

TEST_P(JournalTest, ACancelledExportWritesNothingAndStampsNothing)
{
    const JournalRow row = journal.form(QStringLiteral("2017 03"));
    const QString out = data.folder(QStringLiteral("out"));
    CancellingProgress cancelling;
    prompter.fileAnswers = {out};
    core::IniFile ini(data.path() + QStringLiteral("/korvalis.ini"));
    EXPECT_FALSE(journal.exportCommand(row.id, prompter, ini, cancelling));
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(journal.row(row.id)->exported());
    EXPECT_FALSE(prompter.texts().contains(QStringLiteral("Завершено")));
}

INSTANTIATE_TEST_SUITE_P(Engines, JournalTest, ::testing::ValuesIn(testing_support::testEngines()),
                         [](const auto& param_info) { return param_info.param.toStdString(); });

} // namespace
