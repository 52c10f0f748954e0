#include "SampleRegisters.h"
#include "TempDir.h"
#include "core/Cp1251.h"
#include "core/Error.h"

#include <QDir>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <map>

namespace {

using Samples = testing_support::TempDirTest;

samples::SampleOptions options(quint32 seed, int cases)
{
    samples::SampleOptions o;
    o.seed = seed;
    o.completedCases = cases;
    return o;
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Child order of each parent as the format notes give it; the key is the parent's path suffix.
const std::map<QString, QStringList>& childOrder()
{
    static const std::map<QString, QStringList> order = {
        {"ZL_LIST/ZGLV", {"VERSION", "DATA", "FILENAME", "SD_Z"}},
        {"ZL_LIST/SCHET",
         {"CODE", "CODE_MO", "YEAR", "MONTH", "NSCHET", "DSCHET", "PLAT", "SUMMAV", "COMENTS", "SUMMAP", "SANK_MEK",
          "SANK_MEE", "SANK_EKMP"}},
        {"ZL_LIST/ZAP", {"N_ZAP", "PR_NOV", "PACIENT", "Z_SL"}},
        {"ZAP/PACIENT",
         {"ID_PAC", "VPOLIS", "SPOLIS", "NPOLIS", "ENP", "ST_OKATO", "SMO", "SMO_OGRN", "SMO_OK", "SMO_NAM", "INV",
          "MSE", "NOVOR", "VNOV_D"}},
        {"ZAP/Z_SL", {"IDCASE",   "USL_OK", "VIDPOM", "FOR_POM", "NPR_MO", "NPR_DATE", "LPU",  "DATE_Z_1",
                      "DATE_Z_2", "KD_Z",   "VNOV_M", "RSLT",    "ISHOD",  "OS_SLUCH", "VB_P", "SL",
                      "IDSP",     "SUMV",   "OPLATA", "SUMP",    "SANK",   "SANK_IT"}},
        {"Z_SL/SL", {"SL_ID",     "LPU_1",  "PODR",   "PROFIL",    "PROFIL_K",  "DET",     "P_CEL", "NHISTORY",
                     "P_PER",     "DATE_1", "DATE_2", "KD",        "WEI",       "DS0",     "DS1",   "DS2",
                     "DS3",       "C_ZAB",  "DN",     "CODE_MES1", "CODE_MES2", "KSG_KPG", "REAB",  "PRVS",
                     "VERS_SPEC", "IDDOKT", "ED_COL", "TARIF",     "SUM_M",     "LEK_PR",  "USL",   "COMENTSL"}},
        {"SL/USL",
         {"IDSERV", "LPU", "LPU_1", "PODR", "PROFIL", "VID_VME", "DET", "DATE_IN", "DATE_OUT", "DS", "CODE_USL",
          "KOL_USL", "TARIF", "SUMV_USL", "PRVS", "CODE_MD", "NPL", "COMENTU"}},
        {"Z_SL/SANK",
         {"S_CODE", "S_SUM", "S_TIP", "SL_ID", "S_OSN", "DATE_ACT", "NUM_ACT", "CODE_EXP", "S_COM", "S_IST"}},
        {"PERS_LIST/ZGLV", {"VERSION", "DATA", "FILENAME", "FILENAME1"}},
        {"PERS_LIST/PERS", {"ID_PAC", "FAM",    "IM",      "OT",     "W",     "DR",     "DOST",   "TEL",
                            "FAM_P",  "IM_P",   "OT_P",    "W_P",    "DR_P",  "DOST_P", "MR",     "DOCTYPE",
                            "DOCSER", "DOCNUM", "DOCDATE", "DOCORG", "SNILS", "OKATOG", "OKATOP", "COMENTP"}},
    };
    return order;
}

const QStringList* orderFor(const QStringList& path)
{
    if (path.size() < 2)
        return nullptr;
    const auto it = childOrder().find(path[path.size() - 2] + u'/' + path.last());
    return it == childOrder().end() ? nullptr : &it->second;
}

qint64 kopecks(const QString& text)
{
    static const QRegularExpression money(QStringLiteral("^(\\d+)\\.(\\d\\d)$"));
    const auto m = money.match(text);
    EXPECT_TRUE(m.hasMatch()) << "amount " << text.toStdString();
    return m.captured(1).toLongLong() * 100 + m.captured(2).toLongLong();
}

// What a reader finds in the two files, gathered by element path, with the pair's own arithmetic checked
// on the way: every failure names the element.
struct Found {
    QHash<QString, QString> header; // ZGLV and SCHET values by path
    samples::SampleTotals totals;
    QSet<QString> personIds, patientIds;
    QStringList errors;
};

void readFile(const QString& text, Found& f)
{
    static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d$"));
    static const QRegularExpression snils(QStringLiteral("^\\d{3}-\\d{3}-\\d{3} \\d\\d$"));
    static const QSet<QString> dates = {"DATA",     "DSCHET", "DR",     "DR_P",    "DOCDATE",  "NPR_DATE", "DATE_Z_1",
                                        "DATE_Z_2", "DATE_1", "DATE_2", "DATE_IN", "DATE_OUT", "DATE_ACT"};
    QXmlStreamReader r(text);
    QStringList path;
    QList<int> lastIndex; // per open element: position in its order of the last child seen
    QString value;
    bool hasOt = false, hasDost = false;
    qint64 sumM = 0, sumv = 0, sump = 0, sankIt = 0, sSum = 0, sTip = 0;
    int sankSlCount = 0;
    QSet<QString> slIds;
    QStringList sankSlIds;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const QString name = r.name().toString();
            if (const QStringList* order = orderFor(path)) {
                const int at = int(order->indexOf(name));
                if (at < 0 || at < lastIndex.last())
                    f.errors << path.join(u'/') + u'/' + name + QStringLiteral(" out of order");
                lastIndex.last() = at;
            }
            path << name;
            lastIndex << -1;
            value.clear();
            const QString where = path.join(u'/');
            if (where == QLatin1String("PERS_LIST/PERS")) {
                ++f.totals.persons;
                hasOt = hasDost = false;
            } else if (where == QLatin1String("ZL_LIST/ZAP")) {
                ++f.totals.entries;
            } else if (where == QLatin1String("ZL_LIST/ZAP/Z_SL")) {
                ++f.totals.completedCases;
                sumM = sumv = sump = sankIt = 0;
                slIds.clear();
                sankSlIds.clear();
            } else if (where == QLatin1String("ZL_LIST/ZAP/Z_SL/SL")) {
                ++f.totals.cases;
            } else if (where == QLatin1String("ZL_LIST/ZAP/Z_SL/SL/USL")) {
                ++f.totals.services;
            } else if (where == QLatin1String("ZL_LIST/ZAP/Z_SL/SANK")) {
                ++f.totals.sanctions;
                sankSlCount = 0;
            } else if (where.endsWith(QLatin1String("KSG_KPG/SL_KOEF/Z_SL"))) {
                ++f.totals.koefZSl;
            }
        } else if (r.isCharacters()) {
            value += r.text();
        } else if (r.isEndElement()) {
            const QString where = path.join(u'/');
            const QString& name = path.last();
            if (path.size() == 3 && (path[1] == QLatin1String("ZGLV") || path[1] == QLatin1String("SCHET")))
                f.header[where] = value;
            if (dates.contains(name) && !date.match(value).hasMatch())
                f.errors << where + QStringLiteral(" date ") + value;
            if (name == QLatin1String("SNILS") && !snils.match(value).hasMatch())
                f.errors << QStringLiteral("SNILS ") + value;
            if (where == QLatin1String("PERS_LIST/PERS/ID_PAC"))
                f.personIds << value;
            else if (where == QLatin1String("PERS_LIST/PERS/OT"))
                hasOt = !value.isEmpty();
            else if (where == QLatin1String("PERS_LIST/PERS/DOST"))
                hasDost = value == QLatin1String("1");
            else if (where == QLatin1String("PERS_LIST/PERS")) {
                if (hasOt == hasDost)
                    f.errors << QStringLiteral("OT and DOST 1 must exclude each other");
                f.totals.withoutPatronymic += hasOt ? 0 : 1;
            } else if (where == QLatin1String("ZL_LIST/ZAP/PACIENT/ID_PAC"))
                f.patientIds << value;
            else if (where == QLatin1String("ZL_LIST/ZAP/Z_SL/SL/SL_ID"))
                slIds << value;
            else if (where == QLatin1String("ZL_LIST/ZAP/Z_SL/SL/SUM_M"))
                sumM += kopecks(value);
            else if (where == QLatin1String("ZL_LIST/ZAP/Z_SL/SUMV"))
                sumv = kopecks(value);
            else if (where == QLatin1String("ZL_LIST/ZAP/Z_SL/SUMP"))
                sump = kopecks(value);
            else if (where == QLatin1String("ZL_LIST/ZAP/Z_SL/SANK/S_SUM"))
                sSum = kopecks(value);
            else if (where == QLatin1String("ZL_LIST/ZAP/Z_SL/SANK/S_TIP"))
                sTip = value.toInt();
            else if (where == QLatin1String("ZL_LIST/ZAP/Z_SL/SANK/SL_ID")) {
                sankSlIds << value;
                ++sankSlCount;
            } else if (where == QLatin1String("ZL_LIST/ZAP/Z_SL/SANK")) {
                if (sankSlCount == 0)
                    f.errors << QStringLiteral("SANK names no SL_ID");
                if (sTip < 1 || sTip > 3)
                    f.errors << QStringLiteral("S_TIP %1").arg(sTip);
                else
                    f.totals.sanctionSum[sTip - 1] += sSum;
                sankIt += sSum;
            } else if (where == QLatin1String("ZL_LIST/ZAP/Z_SL")) {
                if (sumv != sumM)
                    f.errors << QStringLiteral("Z_SL SUMV is not the sum of SUM_M");
                if (sump != sumv - sankIt)
                    f.errors << QStringLiteral("Z_SL SUMP is not SUMV less the sanctions");
                for (const QString& id : sankSlIds) {
                    if (!slIds.contains(id))
                        f.errors << QStringLiteral("SANK names SL_ID %1 of another completed case").arg(id);
                }
                f.totals.sumv += sumv;
                f.totals.sump += sump;
            }
            path.removeLast();
            lastIndex.removeLast();
            value.clear();
        }
    }
    if (r.hasError())
        f.errors << r.errorString();
}

Found readPair(const samples::SamplePair& pair)
{
    Found f;
    readFile(core::decodeCp1251(bytesOf(pair.personalPath)), f);
    readFile(core::decodeCp1251(bytesOf(pair.mainPath)), f);
    return f;
}

// Empty when xmllint accepts the file.
QString xmllintComplaint(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file});
    if (!p.waitForFinished(60000))
        return QStringLiteral("xmllint did not finish");
    return p.exitCode() == 0 ? QString()
                             : QString::fromLocal8Bit(p.readAllStandardError()) + QStringLiteral(" exit ") +
                                   QString::number(p.exitCode());
}

struct Shape {
    const char* what;
    samples::SampleOptions options;
};

std::vector<Shape> shapes()
{
    std::vector<Shape> s;
    s.push_back({"defaults", options(3, 400)});
    samples::SampleOptions wide = options(11, 250);
    wide.version = QStringLiteral("3.2");
    wide.kindPrefix = QStringLiteral("LT");
    wide.maxCasesPerCompleted = 6;
    wide.maxServicesPerCase = 7;
    wide.sanctionPercent = 70;
    wide.month = 2;
    wide.year = 2024; // a leap February
    s.push_back({"many cases, services and sanctions", wide});
    samples::SampleOptions lean = options(5, 3);
    lean.maxCasesPerCompleted = 1;
    lean.maxServicesPerCase = 0;
    lean.sanctionPercent = 0;
    s.push_back({"three entries without services", lean});
    s.push_back({"empty register", options(9, 0)});
    return s;
}

} // namespace

TEST_F(Samples, FilesHoldWhatTheTotalsSayInTheFormatsOrder)
{
    for (const Shape& shape : shapes()) {
        SCOPED_TRACE(shape.what);
        const samples::SampleOptions& o = shape.options;
        const QString folder = path(QString::fromLatin1(shape.what));
        ASSERT_TRUE(QDir().mkpath(folder));
        const samples::SamplePair pair = samples::writeSamplePair(folder, o);

        EXPECT_EQ(xmllintComplaint(pair.personalPath), QString());
        EXPECT_EQ(xmllintComplaint(pair.mainPath), QString());

        const Found f = readPair(pair);
        EXPECT_EQ(f.errors, QStringList());
        const samples::SampleTotals& t = pair.totals;
        EXPECT_EQ(f.totals.persons, t.persons);
        EXPECT_EQ(f.totals.entries, o.completedCases);
        EXPECT_EQ(f.totals.completedCases, o.completedCases);
        EXPECT_EQ(f.totals.cases, t.cases);
        EXPECT_EQ(f.totals.services, t.services);
        EXPECT_EQ(f.totals.sanctions, t.sanctions);
        EXPECT_EQ(f.totals.koefZSl, t.koefZSl);
        EXPECT_EQ(f.totals.withoutPatronymic, t.withoutPatronymic);
        EXPECT_EQ(f.totals.sumv, t.sumv);
        EXPECT_EQ(f.totals.sump, t.sump);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(f.totals.sanctionSum[k], t.sanctionSum[k]) << "S_TIP " << k + 1;
        EXPECT_EQ(t.personalBytes, QFileInfo(pair.personalPath).size());
        EXPECT_EQ(t.mainBytes, QFileInfo(pair.mainPath).size());

        // The header agrees with the body, and the two files name each other.
        const auto& h = f.header;
        EXPECT_EQ(h.value("ZL_LIST/ZGLV/SD_Z"), QString::number(o.completedCases));
        EXPECT_EQ(kopecks(h.value("ZL_LIST/SCHET/SUMMAV")), f.totals.sumv);
        EXPECT_EQ(kopecks(h.value("ZL_LIST/SCHET/SUMMAP")), f.totals.sump);
        EXPECT_EQ(kopecks(h.value("ZL_LIST/SCHET/SANK_MEK")), f.totals.sanctionSum[0]);
        EXPECT_EQ(kopecks(h.value("ZL_LIST/SCHET/SANK_MEE")), f.totals.sanctionSum[1]);
        EXPECT_EQ(kopecks(h.value("ZL_LIST/SCHET/SANK_EKMP")), f.totals.sanctionSum[2]);
        EXPECT_EQ(h.value("ZL_LIST/ZGLV/VERSION"), o.version);
        EXPECT_EQ(h.value("PERS_LIST/ZGLV/VERSION"), o.version);
        EXPECT_EQ(h.value("PERS_LIST/ZGLV/FILENAME"), pair.personalName);
        EXPECT_EQ(h.value("PERS_LIST/ZGLV/FILENAME1"), pair.mainName);
        EXPECT_EQ(h.value("ZL_LIST/ZGLV/FILENAME"), pair.mainName);
        EXPECT_EQ(QFileInfo(pair.mainPath).absolutePath(), QFileInfo(pair.personalPath).absolutePath());
        EXPECT_EQ(QFileInfo(pair.mainPath).fileName(), h.value("PERS_LIST/ZGLV/FILENAME1") + QStringLiteral(".xml"));
        EXPECT_EQ(h.value("ZL_LIST/SCHET/YEAR"), QString::number(o.year));
        EXPECT_EQ(f.patientIds, f.personIds) << "every entry's person is in the personal data, and no one else";
    }
}

TEST_F(Samples, EveryFileShowsTheHardCasesEvenWhenSmall)
{
    const samples::SamplePair pair = samples::writeSamplePair(dir_.path(), options(21, 6));
    EXPECT_GT(pair.totals.koefZSl, 0) << "a coefficient named Z_SL inside SL_KOEF";
    EXPECT_GT(pair.totals.withoutPatronymic, 0);
    EXPECT_GT(pair.totals.sanctions, 0);
    EXPECT_GT(pair.totals.cases, pair.totals.completedCases) << "a completed case with several SL";
    EXPECT_LT(pair.totals.sump, pair.totals.sumv) << "refused amounts";

    const QString main = core::decodeCp1251(bytesOf(pair.mainPath));
    const QString pers = core::decodeCp1251(bytesOf(pair.personalPath));
    EXPECT_TRUE(main.contains(
        QRegularExpression(QStringLiteral("<SL_KOEF>\r\n<IDSL>\\d+</IDSL>\r\n<Z_SL>\\d+\\.\\d\\d</Z_SL>"))));
    EXPECT_TRUE(main.contains(QStringLiteral("&amp;")) && main.contains(QStringLiteral("&lt;")));
    EXPECT_TRUE(main.contains(QStringLiteral("Ё")) && main.contains(QStringLiteral("ё")));
    EXPECT_TRUE(pers.contains(QStringLiteral("ё")));
    EXPECT_TRUE(pers.contains(QStringLiteral("<DOST>1</DOST>")));
}

TEST_F(Samples, BytesAreWindows1251WithCrLfAfterEveryLineAndNoBom)
{
    samples::SampleOptions o = options(8, 300);
    const samples::SamplePair pair = samples::writeSamplePair(dir_.path(), o);
    for (const QString& file : {pair.personalPath, pair.mainPath}) {
        SCOPED_TRACE(file.toStdString());
        const QByteArray b = bytesOf(file);
        EXPECT_TRUE(b.startsWith("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<"));
        EXPECT_TRUE(b.endsWith("_LIST>\r\n"));
        EXPECT_EQ(b.count("\n"), b.count("\r\n"));
        EXPECT_EQ(b.count("\r"), b.count("\r\n"));
        EXPECT_FALSE(b.contains('\x98')) << "the one byte Windows-1251 leaves unassigned";
        // An outside codec agrees with ours.
        QProcess iconv;
        iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("WINDOWS-1251"),
                                              QStringLiteral("-t"), QStringLiteral("UTF-8"), file});
        ASSERT_TRUE(iconv.waitForFinished(60000));
        ASSERT_EQ(iconv.exitCode(), 0);
        EXPECT_EQ(QString::fromUtf8(iconv.readAllStandardOutput()), core::decodeCp1251(b));
    }
}

TEST_F(Samples, Utf8BodyHasTheSameTextUnderTheSameDeclaration)
{
    samples::SampleOptions o = options(4, 50);
    ASSERT_TRUE(QDir().mkpath(path("cp1251")) && QDir().mkpath(path("utf8")));
    const samples::SamplePair normal = samples::writeSamplePair(path("cp1251"), o);
    o.utf8Body = true;
    const samples::SamplePair odd = samples::writeSamplePair(path("utf8"), o);
    for (const auto& [a, b] :
         {std::pair{normal.personalPath, odd.personalPath}, std::pair{normal.mainPath, odd.mainPath}}) {
        const QByteArray utf8 = bytesOf(b);
        QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = strict.decode(utf8);
        EXPECT_FALSE(strict.hasError());
        EXPECT_TRUE(utf8.startsWith("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"));
        EXPECT_NE(utf8, bytesOf(a));
        EXPECT_EQ(text, core::decodeCp1251(bytesOf(a)));
    }
}

TEST_F(Samples, SameSeedSameBytesOtherSeedOtherBytes)
{
    for (const Shape& shape : shapes()) {
        if (shape.options.completedCases == 0)
            continue;
        SCOPED_TRACE(shape.what);
        samples::SampleOptions o = shape.options;
        const QString a = path(QStringLiteral("a")), b = path(QStringLiteral("b")), c = path(QStringLiteral("c"));
        for (const QString& d : {a, b, c}) {
            QDir(d).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(d));
        }
        const samples::SamplePair first = samples::writeSamplePair(a, o);
        const samples::SamplePair again = samples::writeSamplePair(b, o);
        ++o.seed;
        const samples::SamplePair other = samples::writeSamplePair(c, o);
        EXPECT_EQ(bytesOf(first.personalPath), bytesOf(again.personalPath));
        EXPECT_EQ(bytesOf(first.mainPath), bytesOf(again.mainPath));
        EXPECT_NE(bytesOf(first.personalPath), bytesOf(other.personalPath));
        EXPECT_NE(bytesOf(first.mainPath), bytesOf(other.mainPath));
    }
}

TEST_F(Samples, NamesPairByKindPrefix)
{
    struct Row {
        const char* prefix;
        const char* sender;
        const char* receiver;
        int year, month, packet;
        const char* personal;
        const char* main;
    };
    const Row rows[] = {
        {"LM", "M610099", "S61001", 2020, 1, 1, "LM610099S61001_20011", "HM610099S61001_20011"},
        {"LS", "S61001", "T61", 2021, 12, 3, "LS61001T61_21123", "HS61001T61_21123"},
        {"LS", "M610099", "S61001", 2020, 1, 1, "LSM610099S61001_20011", "HSM610099S61001_20011"},
        {"LSS", "M610099", "S61001", 2020, 1, 1, "LSSM610099S61001_20011", "DSSM610099S61001_20011"},
        {"LT", "M610099", "S61001", 2020, 1, 1, "LTM610099S61001_20011", "TTM610099S61001_20011"},
        {"LP", "M610099", "T61", 2019, 7, 2, "LPM610099T61_19072", "DPM610099T61_19072"},
    };
    QSet<QString> mains;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.personal);
        samples::SampleOptions o = options(1, 2);
        o.kindPrefix = QString::fromLatin1(row.prefix);
        o.senderType = QLatin1Char(row.sender[0]);
        o.senderCode = QString::fromLatin1(row.sender + 1);
        o.receiverType = QLatin1Char(row.receiver[0]);
        o.receiverCode = QString::fromLatin1(row.receiver + 1);
        o.year = row.year;
        o.month = row.month;
        o.packet = row.packet;
        o.upperCaseExtension = row.packet == 3;
        const samples::SamplePair pair = samples::writeSamplePair(dir_.path(), o);
        EXPECT_EQ(pair.personalName, QString::fromLatin1(row.personal));
        EXPECT_EQ(pair.mainName, QString::fromLatin1(row.main));
        const QString ext = o.upperCaseExtension ? QStringLiteral(".XML") : QStringLiteral(".xml");
        EXPECT_EQ(pair.personalPath, QDir(dir_.path()).filePath(pair.personalName + ext));
        EXPECT_EQ(pair.mainPath, QDir(dir_.path()).filePath(pair.mainName + ext));
        EXPECT_TRUE(QFileInfo::exists(pair.personalPath) && QFileInfo::exists(pair.mainPath));
        mains << pair.mainName;
    }
    EXPECT_EQ(mains.size(), int(std::size(rows))) << "pairs of different prefixes may share a folder";
}

TEST_F(Samples, RefusesWhatItCannotWriteAndLeavesNoFile)
{
    EXPECT_THROW(samples::writeSamplePair(path("missing"), options(1, 5)), core::FileError);
    EXPECT_FALSE(QFileInfo::exists(path("missing")));

    struct Row {
        const char* what;
        void (*spoil)(samples::SampleOptions&);
    };
    const Row rows[] = {
        {"negative size", [](samples::SampleOptions& o) { o.completedCases = -1; }},
        {"no case per completed case", [](samples::SampleOptions& o) { o.maxCasesPerCompleted = 0; }},
        {"month 13", [](samples::SampleOptions& o) { o.month = 13; }},
        {"prefix without L", [](samples::SampleOptions& o) { o.kindPrefix = QStringLiteral("HM"); }},
        {"a path in a code", [](samples::SampleOptions& o) { o.senderCode = QStringLiteral("../x"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        samples::SampleOptions o = options(1, 5);
        row.spoil(o);
        EXPECT_THROW(samples::writeSamplePair(dir_.path(), o), core::Error);
    }
    EXPECT_TRUE(QDir(dir_.path()).isEmpty());
}

namespace {

// The codes the returns read: in a register of medical care the stays' first services carry a group
// code (83.18NNN, 93.05NNN or the dialysis A1805002) for two completed cases in three and emergency
// calls the call code 98.02; in a register of dispensarisation every case is outpatient and every
// service carries a dispensarisation code.
TEST_F(Samples, ServicesAreBilledUnderTheCodesTheReturnsRead)
{
    struct Kind {
        const char* prefix;
        bool dispensarisation;
    };
    for (const Kind& k : {Kind{"LM", false}, Kind{"LP", true}}) {
        SCOPED_TRACE(k.prefix);
        samples::SampleOptions o = options(5, 600);
        o.kindPrefix = QString::fromLatin1(k.prefix);
        const samples::SamplePair p = samples::writeSamplePair(dir_.path(), o);
        QFile f(p.mainPath);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QXmlStreamReader x(&f);
        int uslOk = 0, serviceOfCase = 0, grouped = 0, stays = 0, calls = 0, callCodes = 0;
        QSet<int> conditions;
        QString element;
        static const QRegularExpression group(QStringLiteral("^(83\\.18|93\\.05)\\d{3}$|^A1805002$"));
        static const QRegularExpression disp(QStringLiteral("^(3[67]\\.\\d\\d|6[01]\\.0\\d)$"));
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"SL")
                serviceOfCase = 0;
            if (!x.isStartElement())
                continue;
            element = x.name().toString();
            if (element == u"USL_OK") {
                uslOk = x.readElementText().toInt();
                conditions.insert(uslOk);
            } else if (element == u"CODE_USL") {
                const QString code = x.readElementText();
                if (k.dispensarisation) {
                    EXPECT_TRUE(disp.match(code).hasMatch()) << code.toStdString();
                } else if (uslOk <= 2 && serviceOfCase == 0) {
                    ++stays;
                    grouped += group.match(code).hasMatch() ? 1 : 0;
                } else if (uslOk == 4) {
                    ++calls;
                    callCodes += code == u"98.02" ? 1 : 0;
                }
                ++serviceOfCase;
            }
        }
        EXPECT_FALSE(x.hasError());
        if (k.dispensarisation) {
            EXPECT_EQ(conditions, QSet<int>{3});
            EXPECT_TRUE(p.mainName.startsWith(QStringLiteral("DPM")));
        } else {
            EXPECT_GT(grouped, stays / 2);
            EXPECT_LT(grouped, stays); // some stays are billed otherwise
            EXPECT_GT(calls, 0);
            EXPECT_EQ(callCodes, calls);
        }
    }
}

} // namespace
