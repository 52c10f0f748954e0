#include "IdentTestData.h"

namespace testing_support {

QList<qint64> insertPersons(db::Connection& c, const QList<TestPerson>& persons)
{
    QList<qint64> ids;
    for (const TestPerson& p : persons) {
        const db::ResultSet r = c.query(
            QStringLiteral("INSERT INTO PERS (ID_ZGLV_PERS, FAM, IM, OT, DR, DOCSER, DOCNUM, SNILS, identify)"
                           " SELECT MIN(ID_ZGLV_PERS), :FAM, :IM, :OT, :DR, :DOCSER, :DOCNUM, :SNILS, :IDENTIFY"
                           " FROM ZGLV_PERS;"
                           " SELECT MAX(ID_PERS) AS id FROM PERS"),
            {{QStringLiteral("FAM"), p.fam},
             {QStringLiteral("IM"), p.im},
             {QStringLiteral("OT"), p.ot},
             {QStringLiteral("DR"), p.dr},
             {QStringLiteral("DOCSER"), p.docser},
             {QStringLiteral("DOCNUM"), p.docnum},
             {QStringLiteral("SNILS"), p.snils},
             {QStringLiteral("IDENTIFY"), p.identify}});
        const qint64 id = r.value(0, 0).toInteger();
        ids.append(id);
        for (const auto& [series, number] : p.policies) {
            c.exec(QStringLiteral("INSERT INTO PACIENT (ID_FILES, ID_PERS, SPOLIS, NPOLIS)"
                                  " SELECT MIN(ID_FILES), :ID, :S, :N FROM FILES"),
                   {{QStringLiteral("ID"), id}, {QStringLiteral("S"), series}, {QStringLiteral("N"), number}});
        }
    }
    return ids;
}

QList<core::Value> identifies(db::Connection& c)
{
    const db::ResultSet r = c.query(QStringLiteral("SELECT identify FROM PERS ORDER BY ID_PERS"));
    QList<core::Value> out;
    for (int i = 0; i < r.rowCount(); ++i)
        out.append(r.value(i, 0).isNull() ? core::Value() : core::Value(r.value(i, 0).toInteger()));
    return out;
}

namespace {

core::Value pick(std::mt19937& random, const QList<core::Value>& pool)
{
    return pool[std::uniform_int_distribution<int>(0, int(pool.size()) - 1)(random)];
}

} // namespace

QList<TestPerson> collidingPersons(std::mt19937& random, int count)
{
    using core::Value;
    const QList<Value> fams{u"Иванов"_qs, u"Петров"_qs, u"Сидоров"_qs};
    const QList<Value> ims{u"Иван"_qs, u"Пётр"_qs};
    const QList<Value> ots{u"Иванович"_qs, u"Петрович"_qs, Value()};
    const QList<Value> drs{Value(QDate(1980, 1, 2)), Value(QDate(1975, 5, 6)), Value()};
    const QList<Value> docsers{u"4501"_qs, u"4502"_qs, Value()};
    const QList<Value> docnums{u"123456"_qs, u"654321"_qs, u""_qs, Value()};
    const QList<Value> snilses{u"123-456-789 01"_qs, u"123-456-789 0"_qs, Value()};
    const QList<Value> series{u"АА"_qs, u"ББ"_qs, Value()};
    const QList<Value> numbers{u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs, u""_qs};
    std::uniform_int_distribution<int> percent(0, 99);
    QList<TestPerson> out;
    for (int i = 0; i < count; ++i) {
        TestPerson p;
        p.fam = pick(random, fams);
        p.im = pick(random, ims);
        p.ot = pick(random, ots);
        p.dr = pick(random, drs);
        p.docser = pick(random, docsers);
        p.docnum = pick(random, docnums);
        p.snils = pick(random, snilses);
        if (percent(random) < 35)
            p.identify = Value(qint64(std::uniform_int_distribution<int>(1, 6)(random)));
        const int entries = std::uniform_int_distribution<int>(0, 5)(random);
        for (int e = 0; e < entries; ++e)
            p.policies.append({pick(random, series), pick(random, numbers)});
        out.append(p);
    }
    return out;
}

} // namespace testing_support
