#include "ReturnsSample.h"

#include "SampleData.h"

#include "core/TextFile.h"
#include "db/Connection.h"

#include <QDate>
#include <QDir>
#include <QSet>

namespace samples {

namespace {

// The organisation a pair's cases belong to, as its main file writes it.
QString organisation(const SampleOptions& o)
{
    return o.senderType == QLatin1Char('M') ? o.senderCode.left(6) : QStringLiteral("610099");
}

QString csvDate(QDate d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

struct Csv {
    QString text;
    explicit Csv(const char* header) : text(QLatin1String(header) + QStringLiteral("\r\n")) {}
    void row(const QStringList& fields) { text += fields.join(u';') + QStringLiteral("\r\n"); }
};

} // namespace

SamplePair writeDispensarisationPair(const QString& folder, const SampleOptions& options)
{
    SampleOptions d = options;
    d.seed = options.seed + 2;
    d.completedCases = std::max(1, options.completedCases / 5);
    d.kindPrefix = QStringLiteral("LP");
    return writeSamplePair(folder, d);
}

QList<std::pair<QString, QString>> writeReferenceFiles(const QString& folder, const QList<SamplePair>& pairs)
{
    QStringList lpus;
    int year = 2018;
    for (const SamplePair& p : pairs) {
        if (!lpus.contains(organisation(p.options)))
            lpus.append(organisation(p.options));
        year = std::min(year, p.options.year);
    }
    // Levels are given to departments from 2018 on; an earlier month still finds its own.
    const QString since2017 = csvDate(QDate(std::min(year, 2017), 1, 1));
    const QString since2018 = csvDate(QDate(year, 1, 1));
    Csv komo("IDUMP;IDOTD;LPU;PROF;KOEF_D;DATEBEG;DATEEND"), lvl("lpu;TIP_L;LVL;dateend");
    for (const QString& lpu : lpus) {
        komo.row({QStringLiteral("1"), QStringLiteral("83.18_") + lpu, lpu, QStringLiteral("60"), QStringLiteral("1,1"),
                  since2017, QString()});
        komo.row({QStringLiteral("2"), QStringLiteral("93.05_") + lpu, lpu, QStringLiteral("97"), QStringLiteral("1"),
                  since2018, QString()});
        komo.row({QStringLiteral("2"), QStringLiteral("93.18_") + lpu, lpu, QStringLiteral("60"), QStringLiteral("1"),
                  since2018, QString()});
        lvl.row({lpu, QStringLiteral("1"), QStringLiteral("3"), QString()});
    }
    Csv lvlKoef("IDUMP;TIP_L;LVL;KOEF_U;DATEBEG;DATEEND"), bst("ID;IDUMP;BZTSZ;DATEBEG;DATEEND");
    lvlKoef.row({QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("1.2"), since2018, {}});
    lvlKoef.row({QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("1.1"), since2018, {}});
    bst.row({QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("22000.5"), since2018, {}});
    bst.row({QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("13500"), since2018, {}});
    Csv suKoef("IDUMP;K_KSG;KOEF_Z;KOEF_U;DATEBEG;DATEEND"), slKoef("IDSL;NPR;ZKOEF;USLKOEF;DATEBEG;DATEEND;ksg");
    for (int k = 1; k <= 120; ++k) {
        suKoef.row({QString::number(k % 2 + 1),
                    QString::number(k),
                    QStringLiteral("%1").arg(0.5 + (k % 10) / 10.0),
                    QStringLiteral("1"),
                    since2018,
                    {}});
        if (k % 2)
            slKoef.row({QString::number(k),
                        QStringLiteral("1"),
                        QStringLiteral("1.1"),
                        QStringLiteral("Сложность случая"),
                        since2017,
                        {},
                        QStringLiteral("%1").arg(k, 3, 10, QLatin1Char('0'))});
    }
    QList<std::pair<QString, QString>> written;
    const QDir dir(folder);
    for (const auto& [table, csv] : {std::pair<const char*, const Csv*>{"TKOMO_2", &komo},
                                     {"TLVL", &lvl},
                                     {"TLVLKOEF", &lvlKoef},
                                     {"TBST", &bst},
                                     {"TSUKOEF", &suKoef},
                                     {"TSLKOEF", &slKoef}}) {
        const QString path = dir.filePath(QLatin1String(table) + QStringLiteral(".csv"));
        core::saveFile(path, csv->text.toUtf8());
        written.append({QLatin1String(table), path});
    }
    return written;
}

void seedPopulationRegister(db::Connection& c, const QList<SamplePair>& pairs)
{
    qint64 id = c.query(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM srz3.people")).value(0, 0).toInteger();
    db::Transaction t(c);
    const auto person = c.prepare(
        QStringLiteral("INSERT INTO srz3.people (id, fam, im, ot, dr, w, ds, lpu, ss_doctor, enp) "
                       "VALUES (:ID, :FAM, :IM, :OT, :DR, :W, :DS, :LPU, :DOCTOR, :ENP)"));
    const auto policy = c.prepare(
        QStringLiteral("INSERT INTO srz3.polis (pid, dbeg, dstop) VALUES (:PID, :DBEG, :DSTOP)"));
    for (const SamplePair& p : pairs) {
        const SampleOptions& o = p.options;
        if (o.receiverType == QLatin1Char('T'))
            continue; // insured in other territories: not in the region's register
        const QDate first(o.year, o.month, 1);
        const QString lpu = organisation(o);
        for (qint64 k = 0; k < p.totals.persons; ++k) {
            const Person h = drawPerson(o.seed, o.year, o.month, k);
            const QDate birth = QDate::fromJulianDay(h.birthDay);
            ++id;
            const QString enp = h.enp.size() == 16 ? QString::fromLatin1(h.enp)
                                                   : QStringLiteral("79%1").arg(id, 14, 10, QLatin1Char('0'));
            person->run({id, h.fam.toString(), h.im.toString(), h.ot.isEmpty() ? core::Value() : h.ot.toString(), birth,
                         h.w, k % 200 == 7 ? core::Value(first.addDays(9)) : core::Value(), lpu,
                         QString::fromLatin1(doctorSnils(o, int(k % 6))), enp});
            policy->run({id, QDate(2010, 1, 1), k % 50 == 3 ? core::Value(first.addDays(-1)) : core::Value()});
        }
    }
    t.commit();
}

} // namespace samples
