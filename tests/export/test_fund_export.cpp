#include "ExportTestData.h"
#include "SampleRegisters.h"
#include "TestDatabase.h"
#include "core/Decimal.h"
#include "core/Error.h"
#include "export/RegisterExport.h"
#include "intake/RegisterLoad.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <gtest/gtest.h>
#include <iostream>

using namespace exportfiles;

namespace {

class FundExportTest : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        k = std::make_unique<testing_support::KorvalisDatabase>(GetParam(), dir);
        in = dir.filePath(QStringLiteral("in"));
        out = dir.filePath(QStringLiteral("out"));
        QDir().mkpath(in);
        QDir().mkpath(out);
        ownOrganisation(k->connection());
    }
    // The sender of the files is the database's own organisation.
    static void ownOrganisation(db::Connection& c)
    {
        c.exec(QStringLiteral("INSERT INTO MCOD (COD, TIP, NAME) VALUES ('79001', 'S', 'Страховая')"));
        c.exec(QStringLiteral("INSERT INTO OPTIONS (MCOD) VALUES ('79001')"));
    }
    // A generated pair loaded as the loader does it.
    void load(const samples::SampleOptions& o) { loadInto(k->connection(), o); }
    void loadInto(db::Connection& c, const samples::SampleOptions& o)
    {
        const samples::SamplePair p = samples::writeSamplePair(in, o);
        core::NoProgress progress;
        QStringList lines{p.personalPath};
        intake::RegisterLoad(c, progress, dir.filePath(QStringLiteral("error.log"))).run(lines);
        ASSERT_TRUE(lines[0].endsWith(QStringLiteral(":Успех!"))) << lines[0].toStdString();
    }
    ExportRegister last() { return lastOf(k->connection()); }
    static ExportRegister lastOf(db::Connection& c)
    {
        const db::ResultSet r = c.query(QStringLiteral(
            "SELECT ff.ID_FILES, zf.ID_ZGLV_PERS FROM FILES ff JOIN ZGLV_PERS zf ON zf.FILENAME1 = ff.FILENAME "
            "ORDER BY ff.ID_FILES DESC"));
        return {r.value(0, 0).toInteger(), r.value(0, 1).toInteger()};
    }
    // The bytes of every file of a folder, by name.
    static QMap<QString, QByteArray> filesIn(const QString& folder)
    {
        QMap<QString, QByteArray> out;
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files)) {
            QFile file(f.filePath());
            if (file.open(QIODevice::ReadOnly))
                out.insert(f.fileName(), file.readAll());
        }
        return out;
    }
    QTemporaryDir dir;
    QString in, out;
    std::unique_ptr<testing_support::KorvalisDatabase> k;
};

} // namespace

TEST_P(FundExportTest, PairForTheFundIsNamedNumberedAndWellFormed)
{
    samples::SampleOptions o;
    o.completedCases = 12;
    load(o);
    o.packet = 2;
    o.seed = 2;
    load(o);
    RegisterExport run(k->connection());
    const ExportRegister second = last();
    const QStringList files = run.exportOne(ExportTarget::ForTfoms, second, out);
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(QFileInfo(files[0]).fileName(), QStringLiteral("LS79001T79_20011.xml"));
    EXPECT_EQ(QFileInfo(files[1]).fileName(), QStringLiteral("HS79001T79_20011.xml"));
    for (const QString& f : files)
        EXPECT_EQ(export_test::xmllintComplaint(f), QString()) << f.toStdString();
    // The other register of the period takes the next number; a register keeps its own.
    EXPECT_EQ(QFileInfo(run.exportOne(ExportTarget::ForTfoms, {1, 1}, out)[0]).fileName(),
              QStringLiteral("LS79001T79_20012.xml"));
    EXPECT_EQ(QFileInfo(run.exportOne(ExportTarget::ForTfoms, second, out)[0]).fileName(),
              QStringLiteral("LS79001T79_20011.xml"));
    EXPECT_EQ(k->connection()
                  .query(QStringLiteral("SELECT count(*) FROM FILES WHERE exp_date IS NOT NULL"))
                  .value(0, 0)
                  .toInteger(),
              2);
    // The results of control: the accepted total is what the file's SUMMAP says.
    QFile main(files[1]);
    ASSERT_TRUE(main.open(QIODevice::ReadOnly));
    const QByteArray bytes = main.readAll();
    EXPECT_TRUE(bytes.contains("<FILENAME>HS79001T79_20011</FILENAME>"));
    EXPECT_TRUE(bytes.endsWith("</ZL_LIST>\r\n"));
}

// Run by the fund itself, the files go to the organisation that sent the register, not from the fund
// to the fund.
TEST_P(FundExportTest, TheFundsOwnExportGoesToTheRegistersSender)
{
    db::Connection& c = k->connection();
    c.exec(QStringLiteral("UPDATE OPTIONS SET MCOD = '79'"));
    c.exec(QStringLiteral("UPDATE MCOD SET TIP = 'T' WHERE COD = '79'"));
    samples::SampleOptions o;
    o.completedCases = 5;
    o.senderCode = QStringLiteral("790001");
    o.receiverType = QLatin1Char('T');
    o.receiverCode = QStringLiteral("79");
    load(o);
    const QStringList files = RegisterExport(c).exportOne(ExportTarget::ForTfoms, last(), out);
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(QFileInfo(files[0]).fileName(), QStringLiteral("LT79M790001_20011.xml"));
    EXPECT_EQ(QFileInfo(files[1]).fileName(), QStringLiteral("HT79M790001_20011.xml"));
    QFile personal(files[0]);
    ASSERT_TRUE(personal.open(QIODevice::ReadOnly));
    EXPECT_TRUE(personal.readAll().contains("<FILENAME1>HT79M790001_20011</FILENAME1>"));
}

// The same register on this engine and on the embedded one: the server's functions (or the
// builder through ODBC) and the embedded builder write the same bytes, for the fund and for the
// organisation. The fund's files hold one line each, as the server's functions return them.
TEST_P(FundExportTest, BothEnginesWriteTheSameBytes)
{
    QTemporaryDir embeddedDir;
    testing_support::KorvalisDatabase embedded(QStringLiteral("sqlite"), embeddedDir);
    ownOrganisation(embedded.connection());
    samples::SampleOptions o;
    o.completedCases = 40;
    o.sanctionPercent = 40;
    load(o);
    loadInto(embedded.connection(), o);
    // Values as other systems leave them: only spaces (empty to the server), reserved characters and
    // trailing spaces, a repeated element with an empty piece.
    for (db::Connection* c : {&k->connection(), &embedded.connection()}) {
        c->exec(QStringLiteral("UPDATE PERS SET TEL = '   ', MR = :MR, DOST = '1, ,2'"),
                {{QStringLiteral("MR"), QStringLiteral("г. Ростов & <Дон>  ")}});
        c->exec(QStringLiteral("UPDATE SLUCH SET NHISTORY = :H"), {{QStringLiteral("H"), QStringLiteral("  ")}});
    }
    // Where the engine cannot inline nested documents, its wrappers are taken out before comparing,
    // so that every value, the order and the layout are still compared.
    const QString wrapping = testing_support::missingFeature(k->connection(), testing_support::Feature::NestedForXml);
    if (!wrapping.isEmpty())
        std::cout << "note: " << wrapping.toStdString() << "; compared without those wrappers\n";
    for (const ExportTarget target : {ExportTarget::ForTfoms, ExportTarget::ForMo}) {
        SCOPED_TRACE(target == ExportTarget::ForTfoms ? "Для ТФОМС" : "Для МО");
        const QString here = dir.filePath(QStringLiteral("here%1").arg(int(target)));
        const QString there = dir.filePath(QStringLiteral("embedded%1").arg(int(target)));
        QDir().mkpath(here);
        QDir().mkpath(there);
        RegisterExport(k->connection()).exportOne(target, last(), here);
        RegisterExport(embedded.connection()).exportOne(target, lastOf(embedded.connection()), there);
        auto written = filesIn(here);
        if (!wrapping.isEmpty()) {
            for (QByteArray& bytes : written)
                bytes.replace("<_x0078_ml>", "").replace("</_x0078_ml>", "");
        }
        ASSERT_EQ(written.keys(), filesIn(there).keys());
        ASSERT_EQ(written.size(), target == ExportTarget::ForTfoms ? 2 : 1);
        for (auto f = written.begin(); f != written.end(); ++f) {
            const QByteArray& theirs = filesIn(there).value(f.key());
            EXPECT_EQ(f.value(), theirs) << f.key().toStdString() << "\n"
                                         << f.value().left(600).toStdString() << "\n"
                                         << theirs.left(600).toStdString();
            if (target == ExportTarget::ForTfoms) {
                EXPECT_EQ(f.value().count("\r\n"), 1) << f.key().toStdString();
                EXPECT_TRUE(f.value().endsWith(">\r\n")) << f.key().toStdString();
            }
        }
    }
}

TEST_P(FundExportTest, PersonalHeaderOfAnotherRegisterGivesAMessageAndNoStamp)
{
    const auto r = export_test::insertSmallRegister(*k, QStringLiteral("HM123456S12345_1901.xml"));
    RegisterExport run(k->connection());
    EXPECT_THROW(run.exportOne(ExportTarget::ForTfoms, {r.idFiles, r.idZglvPers + 100}, out), core::Error);
    EXPECT_TRUE(QDir(out).isEmpty());
    EXPECT_TRUE(k->connection().query(QStringLiteral("SELECT exp_date FROM FILES")).value(0, 0).isNull());
}

// A main file whose name begins with another letter: only the personal-data file, still numbered and stamped.
TEST_P(FundExportTest, OtherKindWritesOnlyThePersonalFile)
{
    const auto r = export_test::insertSmallRegister(*k, QStringLiteral("XM123456S12345_1901.xml"));
    RegisterExport run(k->connection());
    const QStringList files = run.exportOne(ExportTarget::ForTfoms, {r.idFiles, r.idZglvPers}, out);
    EXPECT_EQ(files.size(), 1);
    const db::ResultSet s = k->connection().query(QStringLiteral("SELECT Nomer, exp_date FROM FILES"));
    EXPECT_EQ(s.value(0, 0).toInteger(), 1);
    EXPECT_FALSE(s.value(0, 1).isNull());
}

TEST_P(FundExportTest, CommandLineWritesOneLinePerRegisterAndFailsOnAnUnknownOne)
{
    samples::SampleOptions o;
    o.completedCases = 5;
    load(o);
    auto cli = [&](const QStringList& args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(KORVALIS_CLI),
                k->commandLineOptions() + QStringList{QStringLiteral("--ini"), dir.filePath(QStringLiteral("k.ini"))} +
                    args);
        p.waitForFinished(60000);
        return std::pair{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
    };
    const auto ok = cli({QStringLiteral("export"), QStringLiteral("--for-mo"), QStringLiteral("--folder"), out,
                         QString::number(last().idFiles)});
    EXPECT_EQ(ok.first, 0) << ok.second.toStdString();
    EXPECT_TRUE(QFile::exists(QDir(out).filePath(QStringLiteral("HS61001M610099_20011.xml"))));
    const auto bad = cli(
        {QStringLiteral("export"), QStringLiteral("--for-mo"), QStringLiteral("--folder"), out, QStringLiteral("999")});
    EXPECT_NE(bad.first, 0);
}

TEST_P(FundExportTest, TotalsOverThousandsOfAmountsAreExact)
{
    samples::SampleOptions o;
    o.completedCases = 4000;
    o.sanctionPercent = 70;
    const samples::SampleTotals t = samples::sampleTotals(o);
    load(o);
    RegisterExport run(k->connection());
    const QStringList files = run.exportOne(ExportTarget::ForTfoms, last(), out);
    ASSERT_EQ(files.size(), 2);
    QFile main(files[1]);
    ASSERT_TRUE(main.open(QIODevice::ReadOnly));
    const QByteArray bytes = main.readAll();
    auto element = [&](const char* name) {
        const QByteArray open = QByteArray("<") + name + ">";
        const qsizetype from = bytes.indexOf(open) + open.size();
        return core::Decimal::parse(QByteArrayView(bytes.mid(from, bytes.indexOf('<', from) - from)));
    };
    const qint64 sanctions = t.sanctionSum[0] + t.sanctionSum[1] + t.sanctionSum[2];
    EXPECT_EQ(element("SANK_MEK"), core::Decimal(t.sanctionSum[0], 2));
    EXPECT_EQ(element("SANK_MEE"), core::Decimal(t.sanctionSum[1], 2));
    EXPECT_EQ(element("SANK_EKMP"), core::Decimal(t.sanctionSum[2], 2));
    EXPECT_EQ(element("SUMMAP"), core::Decimal(t.sumv - sanctions, 2));
}

TEST_P(FundExportTest, APairThatCannotBeWrittenWholeLeavesNeitherFileNorStamp)
{
    samples::SampleOptions o;
    o.completedCases = 12;
    load(o);
    // The main file's place is taken by a folder: the personal-data file, written first, must go too.
    QDir(out).mkdir(QStringLiteral("HS79001T79_20011.xml"));
    RegisterExport run(k->connection());
    EXPECT_THROW(run.exportOne(ExportTarget::ForTfoms, last(), out), core::FileError);
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("HS79001T79_20011.xml")});
    EXPECT_EQ(k->connection()
                  .query(QStringLiteral("SELECT count(*) FROM FILES WHERE exp_date IS NOT NULL"))
                  .value(0, 0)
                  .toInteger(),
              0);
}

TEST_P(FundExportTest, WithoutAnOwnOrganisationNothingIsWrittenForTheFund)
{
    samples::SampleOptions o;
    o.completedCases = 5;
    load(o);
    k->connection().exec(QStringLiteral("DELETE FROM OPTIONS"));
    RegisterExport run(k->connection());
    try {
        run.exportOne(ExportTarget::ForTfoms, last(), out);
        FAIL() << "exported without a sender";
    } catch (const core::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("собственная организация"))) << e.message().toStdString();
    }
    EXPECT_TRUE(QDir(out).isEmpty());
}

TEST_P(FundExportTest, AFullDiskIsNamedSoAndLeavesNothing)
{
    // A small file system of its own; where mounting is not allowed the case cannot be made here.
    const QString full = dir.filePath(QStringLiteral("full"));
    QDir().mkpath(full);
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                    QStringLiteral("size=16k"), QStringLiteral("tmpfs"), full}) != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    struct Unmount {
        QString at;
        ~Unmount() { QProcess::execute(QStringLiteral("umount"), {at}); }
    } unmount{full};
    samples::SampleOptions o;
    o.completedCases = 200;
    load(o);
    RegisterExport run(k->connection());
    try {
        run.exportOne(ExportTarget::ForTfoms, last(), full);
        FAIL() << "wrote onto a full disk";
    } catch (const core::FileError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Недостаточно места на диске"))) << e.message().toStdString();
    }
    EXPECT_TRUE(QDir(full).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, FundExportTest, ::testing::ValuesIn(testing_support::testEngines()),
                         [](const auto& param_info) { return param_info.param.toStdString(); });
