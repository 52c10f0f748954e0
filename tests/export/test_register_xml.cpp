#include "ExportTestData.h"
#include "SampleRegisters.h"
#include "TestDatabase.h"
#include "core/Cp1251.h"
#include "core/Error.h"
#include "db/Connection.h"
#include "export/ExchangeName.h"
#include "export/RegisterXml.h"
#include "intake/RegisterLoad.h"

#include <QSet>
#include <QXmlStreamReader>
#include <algorithm>

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace exportfiles;

TEST(ExchangeName, SenderAndReceiverChangePlaces)
{
    const struct {
        const char* loaded;
        const char* expected; // "" when the name has no new name
    } cases[] = {
        {"HM123456S12345_1901.xml", "HS12345M123456_1901.xml"},
        {"HS12345T12_1901.xml", "HT12S12345_1901.xml"},
        {"DPM123456S12345_1901.xml", "DPS12345M123456_1901.xml"},
        {"hm123456s12345_1901.XML", "hs12345m123456_1901.XML"},
        {"HX123456S12345_1901.xml", ""}, // a sender type none of T, M, S
        {"HM123456S12345.xml", ""},      // no "_" after the sender
        {"HM12", ""},
    };
    for (const auto& c : cases) {
        const auto name = exchangeSenderReceiver(QString::fromLatin1(c.loaded));
        EXPECT_EQ(name.value_or(QString()), QString::fromLatin1(c.expected)) << c.loaded;
    }
}

// The fund's own export goes to the other party of the loaded register, never to the fund itself.
TEST(ExchangeName, FundCounterpartIsTheOtherPartyOfTheLoadedName)
{
    const struct {
        const char* loaded;
        const char* expected; // "" when there is none
    } cases[] = {
        {"HM790001T79_2612001.xml", "M790001"}, {"hs79001t79_26121.XML", "S79001"},
        {"DPM790001T79_2612.xml", "M790001"},   {"HT79S79001_26121.xml", "S79001"},
        {"HM790001S79001_2612.xml", "M790001"}, {"HT79T79_2612.xml", ""}, // the fund on both sides
        {"HX790001T79_2612.xml", ""},           {"HM790001T79.xml", ""},
    };
    for (const auto& c : cases) {
        const auto other = fundCounterpart(QString::fromLatin1(c.loaded), QStringLiteral("T79"));
        EXPECT_EQ(other.value_or(QString()), QString::fromLatin1(c.expected)) << c.loaded;
    }
}

TEST(RegisterXmlValues, RefusalReasonsSplitAtCommas)
{
    const struct {
        const char* text;
        QStringList pieces;
    } cases[] = {
        {"53,54", {"53", "54"}}, {"53", {"53"}}, {"53,,54", {"53", "", "54"}}, {"53,", {"53"}}, {",53", {"", "53"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusalReasons(QString::fromLatin1(c.text)), c.pieces) << c.text;
}

TEST(RegisterXmlValues, NumbersDatesAndStoredValues)
{
    const struct {
        core::Value value;
        ValueKind kind;
        const char* text;
    } cases[] = {
        {core::Decimal(150050, 2), ValueKind::Number, "1500.5"},
        {core::Decimal(10000, 2), ValueKind::Number, "100"},
        {core::Decimal(25, 2), ValueKind::Number, "0.25"},
        {0.1 + 0.2, ValueKind::Number, "0.3"},                       // 15 significant digits hide the binary tail
        {1234567890123456.0, ValueKind::Number, "1234567890123460"}, // no exponent
        {-0.0, ValueKind::Number, "0"},
        {qint64(42), ValueKind::Number, "42"},
        {QStringLiteral("12,50"), ValueKind::Number, "12.5"},
        {core::Decimal(10000, 2), ValueKind::AsStored, "100"}, // a decimal column as stored is a number
        {qint64(7), ValueKind::AsStored, "7"},
        {QStringLiteral(" a&b "), ValueKind::AsStored, " a&b "}, // escaping is the writer's, spaces stay
        {QDateTime(QDate(2019, 1, 10), QTime(9, 30)), ValueKind::Date, "2019-01-10"},
        {QStringLiteral("2019-01-10 09:30:00"), ValueKind::Date, "2019-01-10"},
        {QStringLiteral("10.01.2019"), ValueKind::Date, "2019-01-10"},
        {core::Value(), ValueKind::Number, ""},
        {QString(), ValueKind::AsStored, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xmlValueText(c.value, c.kind), QString::fromUtf8(c.text)) << c.text;
}

namespace {

// The file's lines as text.
QStringList linesOf(const RegisterXml& xml)
{
    QStringList lines = core::decodeCp1251(xml.bytes).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

class RegisterXmlTest : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override { k = std::make_unique<testing_support::KorvalisDatabase>(GetParam(), dir); }
    db::ResultSet rows(qint64 id)
    {
        return k->connection().queryNamed(QStringLiteral("export_register_rows"), {{QStringLiteral("ID"), id}});
    }
    QTemporaryDir dir;
    std::unique_ptr<testing_support::KorvalisDatabase> k;
};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The whole file, byte for byte: the comment with "&" as an entity, dates without their time, the
// empty and NULL sanctions left out while the account's totals are written, the reasons, the
// exchanged name, CR LF after every line, Windows-1251.
TEST_P(RegisterXmlTest, SmallRegisterGivesTheFixtureBytes)
{
    const auto r = export_test::insertSmallRegister(*k, QStringLiteral("HM123456S12345_1901.xml"));
    const QString path = writeRegisterXml(k->connection(), r.idFiles, dir.path());
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("HS12345M123456_1901.xml"));
    const QByteArray expected = readAll(QStringLiteral(KORVALIS_TEST_DATA "/export/for_mo_small.xml"));
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(readAll(path), expected);
    EXPECT_EQ(export_test::xmllintComplaint(path), QString());
}

TEST_P(RegisterXmlTest, EmptyCommentIsWrittenEmptyAndOtherEmptiesAreLeftOut)
{
    const auto r = export_test::insertSmallRegister(*k, QStringLiteral("HM123456S12345_1901.xml"), QString());
    const QStringList lines = linesOf(buildRegisterXml(rows(r.idFiles)));
    EXPECT_TRUE(lines.contains(QStringLiteral("<COMENTS></COMENTS>")));
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("<DS0>")));
    // Sanctions of the second case are NULL: its SLUCH has none; the account's ЭКМП total is 0.
    const int lastCase = int(lines.lastIndexOf(QStringLiteral("<SLUCH>")));
    const QStringList tail = lines.mid(lastCase);
    EXPECT_FALSE(tail.join(u'\n').contains(QStringLiteral("SANK_")));
    EXPECT_TRUE(lines.contains(QStringLiteral("<SANK_EKMP>0</SANK_EKMP>")));
}

TEST_P(RegisterXmlTest, RowsOfOneCaseShareOneEntry)
{
    const auto r = export_test::insertSmallRegister(*k, QStringLiteral("HM123456S12345_1901.xml"));
    const db::ResultSet source = rows(r.idFiles);
    ASSERT_EQ(source.rowCount(), 2); // two services of a case do not make two rows
    // A second row of the first case (another reason record) right after it.
    db::ResultSet doubled(source.columns());
    doubled.appendRow(source.row(0));
    std::vector<core::Value> again = source.row(0);
    again[std::size_t(source.requireColumn(u"sunk_s_osn"))] = QStringLiteral("53,,54");
    doubled.appendRow(again);
    doubled.appendRow(source.row(1));
    const QStringList lines = linesOf(buildRegisterXml(doubled));
    EXPECT_EQ(lines.count(QStringLiteral("<ZAP>")), 2);
    EXPECT_EQ(lines.count(QStringLiteral("<SLUCH>")), 3);
    const int secondZap = int(lines.lastIndexOf(QStringLiteral("<ZAP>")));
    EXPECT_EQ(lines.mid(0, secondZap).count(QStringLiteral("<SLUCH>")), 2);
    EXPECT_EQ(lines.count(QStringLiteral("<REFREASON></REFREASON>")), 1);
    EXPECT_EQ(lines.count(QStringLiteral("<REFREASON>54</REFREASON>")), 2);
}

TEST_P(RegisterXmlTest, AnEntryWithSeveralCasesIsOneZapHoldingThemAll)
{
    samples::SampleOptions o;
    o.completedCases = 30;
    o.maxCasesPerCompleted = 3;
    const QString in = dir.filePath(QStringLiteral("in"));
    QDir().mkpath(in);
    const samples::SamplePair p = samples::writeSamplePair(in, o);
    core::NoProgress progress;
    QStringList lines{p.personalPath};
    intake::RegisterLoad(k->connection(), progress, QString()).run(lines);
    ASSERT_TRUE(lines[0].endsWith(QStringLiteral(":Успех!"))) << lines[0].toStdString();
    const qint64 id = k->connection().query(QStringLiteral("SELECT max(ID_FILES) FROM FILES")).value(0, 0).toInteger();
    ASSERT_GT(p.totals.cases, p.totals.entries); // some entry has several cases
    QXmlStreamReader xml(buildRegisterXml(rows(id)).bytes);
    QStringList numbers;
    qint64 cases = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("N_ZAP"))
            numbers.append(xml.readElementText());
        else if (xml.name() == QLatin1String("SLUCH"))
            ++cases;
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(QSet<QString>(numbers.begin(), numbers.end()).size(), numbers.size()) << "an N_ZAP repeats";
    EXPECT_EQ(cases, p.totals.cases);
    EXPECT_EQ(numbers.size(), p.totals.entries);
    QStringList sorted = numbers;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    EXPECT_EQ(numbers, sorted); // in entry order
}

TEST_P(RegisterXmlTest, NameOfNoSenderTypeIsAnErrorAndWritesNothing)
{
    const auto r = export_test::insertSmallRegister(*k, QStringLiteral("HX123456S12345_1901.xml"));
    EXPECT_THROW(writeRegisterXml(k->connection(), r.idFiles, dir.path()), core::Error);
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.xml")}).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, RegisterXmlTest, ::testing::ValuesIn(testing_support::testEngines()),
                         [](const auto& param_info) { return param_info.param.toStdString(); });
