#include "SampleRegisters.h"

#include "MainFile.h"
#include "SampleData.h"
#include "XmlStream.h"

#include "core/Error.h"
#include "intake/RegisterLoad.h"

#include <QDir>

namespace samples {

namespace {

void check(const SampleOptions& o)
{
    const auto fail = [](const QString& what) { throw core::Error(QStringLiteral("Неверный параметр: ") + what); };
    if (o.completedCases < 0)
        fail(QStringLiteral("число законченных случаев"));
    if (o.maxCasesPerCompleted < 1 || o.maxServicesPerCase < 0)
        fail(QStringLiteral("число случаев или услуг"));
    if (o.year < 2000 || o.year > 2099 || o.month < 1 || o.month > 12)
        fail(QStringLiteral("период"));
    if (o.packet < 0)
        fail(QStringLiteral("номер пакета"));
    if (o.kindPrefix.size() < 2 || !o.kindPrefix.startsWith(QLatin1Char('L')))
        fail(QStringLiteral("префикс ") + o.kindPrefix);
    for (const QString& s :
         {o.kindPrefix, o.senderCode, o.receiverCode, QString(o.senderType), QString(o.receiverType)}) {
        for (QChar ch : s) {
            if (!(ch.isDigit() || (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'))))
                fail(s); // the names become file names and header values
        }
    }
}

void writePerson(XmlStream& x, const Person& p)
{
    x.open("PERS");
    x.ascii("ID_PAC", p.idPac);
    x.text("FAM", p.fam);
    x.text("IM", p.im);
    if (!p.ot.isEmpty())
        x.text("OT", p.ot);
    x.number("W", p.w);
    x.date("DR", p.birthDay);
    if (p.ot.isEmpty())
        x.number("DOST", 1);
    if (!p.tel.isEmpty())
        x.ascii("TEL", p.tel);
    if (p.representative) {
        x.text("FAM_P", p.famP);
        x.text("IM_P", p.imP);
        x.text("OT_P", p.otP);
        x.number("W_P", 2);
        x.date("DR_P", p.birthDayP);
    }
    if (!p.mr.isEmpty())
        x.text("MR", p.mr);
    x.number("DOCTYPE", p.docType);
    x.text("DOCSER", p.docSer);
    x.ascii("DOCNUM", p.docNum);
    x.date("DOCDATE", p.docDay);
    if (!p.docOrg.isEmpty())
        x.text("DOCORG", p.docOrg);
    if (!p.snils.isEmpty())
        x.ascii("SNILS", p.snils);
    if (!p.okatoG.isEmpty()) {
        x.ascii("OKATOG", p.okatoG);
        x.ascii("OKATOP", p.okatoG);
    }
    if (!p.comment.isEmpty())
        x.text("COMENTP", p.comment);
    x.close("PERS");
}

qint64 writePersonalFile(const QString& path, const SampleOptions& o, const QString& personalName,
                         const QString& mainName, const SampleTotals& t)
{
    XmlStream x(path, o.utf8Body);
    x.open("PERS_LIST");
    x.open("ZGLV");
    x.text("VERSION", o.version);
    x.date("DATA", fileDay(o));
    x.text("FILENAME", personalName);
    x.text("FILENAME1", mainName);
    x.close("ZGLV");
    for (qint64 k = 0; k < t.persons; ++k)
        writePerson(x, drawPerson(o.seed, o.year, o.month, k));
    x.close("PERS_LIST");
    return x.commit();
}

} // namespace

void sampleNames(const SampleOptions& o, QString* personalName, QString* mainName)
{
    const QString body =
        o.senderType + o.senderCode + o.receiverType + o.receiverCode + u'_' +
        QStringLiteral("%1%2").arg(o.year % 100, 2, 10, QLatin1Char('0')).arg(o.month, 2, 10, QLatin1Char('0')) +
        QString::number(o.packet);
    const QString personal = o.kindPrefix == QStringLiteral("L") + o.senderType ? u'L' + body : o.kindPrefix + body;
    if (personalName)
        *personalName = personal;
    if (mainName)
        *mainName = intake::RegisterLoad::kindFor(personal) + personal.mid(1);
}

SampleTotals sampleTotals(const SampleOptions& o)
{
    check(o);
    SampleTotals t;
    CasePlan plan;
    for (qint64 i = 0; i < o.completedCases; ++i) {
        planCase(o, i, plan);
        t.persons += plan.newPerson ? 1 : 0;
        t.cases += qint64(plan.sl.size());
        t.services += qint64(plan.usl.size());
        t.sanctions += qint64(plan.sank.size());
        for (const CasePlan::Case& c : plan.sl)
            t.koefZSl += c.koefs;
        for (const CasePlan::Sanction& s : plan.sank)
            t.sanctionSum[s.tip - 1] += s.sum;
        t.sumv += plan.sumv;
        t.sump += plan.sump;
    }
    t.entries = o.completedCases;
    t.completedCases = o.completedCases;
    for (qint64 k = 0; k < t.persons; ++k)
        t.withoutPatronymic += drawPerson(o.seed, o.year, o.month, k).ot.isEmpty() ? 1 : 0;
    return t;
}

SamplePair writeSamplePair(const QString& folder, const SampleOptions& o)
{
    SamplePair pair;
    pair.options = o;
    pair.totals = sampleTotals(o);
    sampleNames(o, &pair.personalName, &pair.mainName);
    const QString ext = o.upperCaseExtension ? QStringLiteral(".XML") : QStringLiteral(".xml");
    const QDir dir(folder);
    pair.personalPath = dir.filePath(pair.personalName + ext);
    pair.mainPath = dir.filePath(pair.mainName + ext);
    pair.totals.mainBytes = writeMainFile(pair.mainPath, o, pair.mainName, pair.totals);
    pair.totals.personalBytes = writePersonalFile(pair.personalPath, o, pair.personalName, pair.mainName, pair.totals);
    return pair;
}

QList<SamplePair> writeSampleMonth(const QString& folder, const SampleOptions& o)
{
    SampleOptions other = o;
    other.seed = o.seed + 1;
    other.completedCases = std::max(1, o.completedCases / 10);
    other.receiverType = QLatin1Char('T');
    other.receiverCode = QStringLiteral("79");
    return {writeSamplePair(folder, o), writeSamplePair(folder, other)};
}

QString formatKopecks(qint64 kopecks)
{
    return QString::fromLatin1(kopecksText(kopecks));
}

} // namespace samples
