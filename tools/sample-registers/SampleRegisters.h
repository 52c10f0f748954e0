#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace samples {

// What a generated pair looks like. Same options, same bytes: everything is drawn from the seed.
struct SampleOptions {
    quint32 seed = 1;
    int completedCases = 100;     // Z_SL elements, one per ZAP entry
    int maxCasesPerCompleted = 3; // SL per Z_SL: 1..max, mostly 1
    int maxServicesPerCase = 2;   // USL per SL: 0..max
    int sanctionPercent = 15;     // share of completed cases with SANK elements
    QString version = QStringLiteral("3.1");
    // What the personal-data name begins with: LM, LS, LSS, LT, LP…
    QString kindPrefix = QStringLiteral("LM");
    QChar senderType = QLatin1Char('M'); // M organisation, S insurer, T fund
    QString senderCode = QStringLiteral("610099");
    QChar receiverType = QLatin1Char('S');
    QString receiverCode = QStringLiteral("61001");
    int year = 2020;
    int month = 1;
    int packet = 1;
    bool upperCaseExtension = false; // ".XML" instead of ".xml"
    bool utf8Body = false;           // declares windows-1251 but writes UTF-8 bytes, as some senders do
};

// What the files hold, for checking what a loader stored. Amounts in kopecks.
struct SampleTotals {
    qint64 persons = 0;                // PERS elements (an entry may reuse the previous entry's person)
    qint64 entries = 0;                // ZAP
    qint64 completedCases = 0;         // Z_SL directly under ZAP (= SD_Z)
    qint64 cases = 0;                  // SL
    qint64 services = 0;               // USL
    qint64 sanctions = 0;              // SANK
    qint64 koefZSl = 0;                // coefficient elements named Z_SL inside KSG_KPG/SL_KOEF
    qint64 withoutPatronymic = 0;      // PERS without OT, with DOST 1
    qint64 sumv = 0;                   // sum of Z_SL/SUMV = SCHET/SUMMAV
    qint64 sump = 0;                   // sum of Z_SL/SUMP = SCHET/SUMMAP
    qint64 sanctionSum[3] = {0, 0, 0}; // S_SUM by S_TIP 1, 2, 3 = SANK_MEK, SANK_MEE, SANK_EKMP
    qint64 personalBytes = 0;
    qint64 mainBytes = 0;
};

struct SamplePair {
    QString personalPath; // folder/personalName + extension
    QString mainPath;     // folder/mainName + extension
    QString personalName; // without extension, = PERS_LIST/ZGLV/FILENAME
    QString mainName;     // without extension, = PERS_LIST/ZGLV/FILENAME1 = ZL_LIST/ZGLV/FILENAME
    SampleTotals totals;
    SampleOptions options; // what it was written from
};

// The names of the pair without extension. Body = sender type and code, receiver type and code, "_",
// YYMM, packet. Personal = "L" + body when the prefix is "L" + the sender type, else prefix + body;
// main = kind letter + the personal name without its leading "L". So LM gives LM610099S61001_20011 and
// HM610099S61001_20011, LT gives LTM… and TTM…: two prefixes never share a main name.
void sampleNames(const SampleOptions& options, QString* personalName, QString* mainName);

// Computes the totals without writing anything.
SampleTotals sampleTotals(const SampleOptions& options);

// Writes both files into folder (which must exist) through QSaveFile, streaming: memory stays flat
// whatever the size. Throws core::FileError, or core::Error for options it cannot honour.
SamplePair writeSamplePair(const QString& folder, const SampleOptions& options);

// A month as the fund of region 79 receives it: the pair of the options and, beside it, the same
// organisation's register of persons insured in other territories, addressed to the fund
// (receiver T79, a tenth of the cases, seed + 1). Returns both pairs, the options' first.
QList<SamplePair> writeSampleMonth(const QString& folder, const SampleOptions& options);

// "1234.05" for 123405 kopecks.
QString formatKopecks(qint64 kopecks);

} // namespace samples
