#include "SampleData.h"

#include "intake/RegisterLoad.h"

#include <QDate>

#include <cstdio>

#include <algorithm>
#include <array>

namespace samples {

namespace {

struct Pair {
    const char16_t* male;
    const char16_t* female;
};

constexpr std::array<Pair, 24> kSurnames = {{
    {u"Иванов", u"Иванова"},        {u"Королёв", u"Королёва"},       {u"Соловьёв", u"Соловьёва"},
    {u"Ёлкин", u"Ёлкина"},          {u"Петров", u"Петрова"},         {u"Смирнов", u"Смирнова"},
    {u"Кузнецов", u"Кузнецова"},    {u"Воробьёв", u"Воробьёва"},     {u"Ёжиков", u"Ёжикова"},
    {u"Попов", u"Попова"},          {u"Лебедев", u"Лебедева"},       {u"Новиков", u"Новикова"},
    {u"Морозов", u"Морозова"},      {u"Волков", u"Волкова"},         {u"Алексеев", u"Алексеева"},
    {u"Зайцев", u"Зайцева"},        {u"Павлов", u"Павлова"},         {u"Семёнов", u"Семёнова"},
    {u"Голубев", u"Голубева"},      {u"Виноградов", u"Виноградова"}, {u"Богданов", u"Богданова"},
    {u"Вишневский", u"Вишневская"}, {u"Тарасов", u"Тарасова"},       {u"Белоусов", u"Белоусова"},
}};

constexpr std::array<const char16_t*, 16> kMaleNames = {
    u"Фёдор",   u"Артём", u"Семён",  u"Пётр",    u"Александр", u"Сергей",   u"Дмитрий", u"Андрей",
    u"Алексей", u"Иван",  u"Михаил", u"Николай", u"Юрий",      u"Владимир", u"Евгений", u"Олег",
};
constexpr std::array<const char16_t*, 16> kFemaleNames = {
    u"Алёна", u"Дарья", u"Наталья", u"Ольга",  u"Елена",   u"Татьяна", u"Ирина",     u"Светлана",
    u"Мария", u"Анна",  u"Юлия",    u"Ксения", u"Людмила", u"Галина",  u"Валентина", u"Фёкла",
};
constexpr std::array<Pair, 12> kPatronymics = {{
    {u"Фёдорович", u"Фёдоровна"},
    {u"Артёмович", u"Артёмовна"},
    {u"Семёнович", u"Семёновна"},
    {u"Петрович", u"Петровна"},
    {u"Иванович", u"Ивановна"},
    {u"Сергеевич", u"Сергеевна"},
    {u"Александрович", u"Александровна"},
    {u"Николаевич", u"Николаевна"},
    {u"Михайлович", u"Михайловна"},
    {u"Юрьевич", u"Юрьевна"},
    {u"Олегович", u"Олеговна"},
    {u"Андреевич", u"Андреевна"},
}};
constexpr std::array<const char16_t*, 8> kPlaces = {
    u"г. Ростов-на-Дону",
    u"г. Таганрог",
    u"ст. Багаевская",
    u"г. Шахты",
    u"с. Покровское Неклиновского р-на",
    u"г. Новочеркасск",
    u"х. Ёлкин & пос. Рассвет",
    u"г. Азов <Ростовская обл.>",
};
constexpr std::array<const char16_t*, 4> kDocOrgs = {
    u"ОВД Ленинского р-на г. Ростова-на-Дону",
    u"Отдел УФМС России по Ростовской обл.",
    u"ГУ МВД России по Ростовской области",
    u"Отдел ЗАГС & архив г. Таганрога",
};
constexpr std::array<const char16_t*, 3> kPersonComments = {
    u"адрес уточнён",
    u"данные со слов & по документам",
    u"полис <временный>",
};
constexpr std::array<const char16_t*, 24> kDiagnoses = {
    u"J06.9", u"I10",   u"I11.9", u"K29.7", u"M54.5", u"E11.9", u"J18.9", u"I20.8",
    u"K80.1", u"N39.0", u"Z00.0", u"O80.0", u"S52.5", u"I63.5", u"J45.0", u"K35.8",
    u"H40.1", u"L30.9", u"G40.9", u"C50.4", u"I25.1", u"A09.9", u"R10.4", u"M17.1",
};
constexpr std::array<const char16_t*, 10> kOutpatientServices = {
    u"B01.047.001", u"B01.023.001", u"B01.015.001", u"A06.09.007",  u"B03.016.002",
    u"A05.10.006",  u"B01.029.001", u"A04.16.001",  u"B01.026.001", u"A12.09.001",
};
constexpr std::array<const char16_t*, 6> kHospitalServices = {
    u"A16.18.009", u"A16.14.009", u"B01.003.004.009", u"A16.20.036", u"A11.12.003", u"A06.03.036.001",
};
constexpr std::array<const char16_t*, 8> kSanctionComments = {
    u"Дублирование случая в одном реестре",    u"Несоответствие тарифа & объёма",
    u"Код МКБ-10 <не соответствует> профилю",  u"Случай за пределами отчётного периода",
    u"Нарушение сроков & порядка оказания МП", u"Отсутствие в первичной документации сведений",
    u"Повторное посещение в один день",        u"Ошибка в персональных данных ЗЛ",
};
constexpr std::array<const char16_t*, 4> kCaseComments = {
    u"повторный приём",
    u"выписан под наблюдение & с рекомендациями",
    u"переведён <в другое МО>",
    u"пациент отказался от госпитализации",
};
constexpr std::array<const char16_t*, 3> kInsurers = {
    u"АО \"Страховая компания \"Согаз-Мед\" & филиал",
    u"ООО \"Капитал МС\" <Ростовский филиал>",
    u"АО \"МАКС-М\"",
};

QStringView sv(const char16_t* s)
{
    return QStringView(s);
}

} // namespace

QByteArray digits(Random& r, int count)
{
    QByteArray out(count, '0');
    for (int i = 0; i < count; ++i)
        out[i] = char('0' + r.below(10));
    return out;
}

QByteArray guid(Random& r)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out(36, '-');
    const quint64 a = r.next(), b = r.next();
    int bit = 0;
    for (int i = 0; i < 36; ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            continue;
        const quint64 word = bit < 16 ? a : b;
        out[i] = hex[(word >> ((bit % 16) * 4)) & 0xF];
        ++bit;
    }
    return out;
}

// Nine digits and the control number of the federal rule: weights 9..1, sum mod 101, 100 → 00.
QByteArray snilsWithCheck(Random& r)
{
    const QByteArray d = digits(r, 9);
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += (d[i] - '0') * (9 - i);
    const int check = sum < 100 ? sum : (sum % 101 == 100 ? 0 : sum % 101);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3s-%.3s-%.3s %02d", d.constData(), d.constData() + 3, d.constData() + 6, check);
    return QByteArray(buf);
}

Person drawPerson(quint32 seed, int year, int month, qint64 k)
{
    Random r(seed, kPersonStream, quint64(k));
    Person p;
    p.idPac = guid(r);
    p.w = r.between(1, 2);
    const Pair& s = r.pick(kSurnames);
    p.fam = sv(p.w == 1 ? s.male : s.female);
    p.im = sv(p.w == 1 ? r.pick(kMaleNames) : r.pick(kFemaleNames));
    // Person 1 always lacks a patronymic, so small files show the case too.
    const bool noOt = k == 1 || r.percent(4);
    if (!noOt) {
        const Pair& o = r.pick(kPatronymics);
        p.ot = sv(p.w == 1 ? o.male : o.female);
    }
    const int ref = int(QDate(year, month, 1).toJulianDay());
    p.age = r.percent(5) ? 0 : r.between(1, 95);
    p.birthDay = ref - p.age * 365 - r.between(30, 364);
    if (p.age == 0)
        p.birthDay = ref - r.between(20, 330);
    if (r.percent(70))
        p.mr = sv(r.pick(kPlaces));
    if (r.percent(40))
        p.tel = "863" + digits(r, 7);
    if (p.age >= 14) {
        p.docType = 14;
        p.docSer = QString::fromLatin1(digits(r, 2) + ' ' + digits(r, 2));
        p.docNum = digits(r, 6);
        p.docDay = p.birthDay + 14 * 365 + r.between(10, 300);
    } else {
        p.docType = 3;
        static const std::array<const char16_t*, 4> series = {u"II-АН", u"IV-ЕР", u"I-ВЛ", u"III-ЁТ"};
        p.docSer = sv(r.pick(series)).toString();
        p.docNum = digits(r, 6);
        p.docDay = p.birthDay + r.between(5, 25);
    }
    if (r.percent(60))
        p.docOrg = sv(r.pick(kDocOrgs));
    if (p.age > 0 && r.percent(85))
        p.snils = snilsWithCheck(r);
    if (r.percent(80))
        p.okatoG = "60401" + digits(r, 6);
    if (r.percent(3))
        p.comment = sv(r.pick(kPersonComments));
    if (p.age == 0) {
        p.representative = true;
        p.famP = sv(s.female);
        p.imP = sv(r.pick(kFemaleNames));
        p.otP = sv(r.pick(kPatronymics).female);
        p.birthDayP = p.birthDay - r.between(20, 40) * 365;
    }
    p.vpolis = r.percent(85) ? 3 : 1;
    if (p.vpolis == 3) {
        p.npolis = "61" + digits(r, 14);
        p.enp = p.npolis;
    } else {
        p.spolis = "61" + digits(r, 2);
        p.npolis = digits(r, 8);
    }
    return p;
}

namespace {

// The first draws of a plan: person, condition and days.
int drawHead(const SampleOptions& o, qint64 index, Random& r, CasePlan& plan)
{
    plan.newPerson = index == 0 || r.percent(85);
    // Case 0 is a hospital stay with coefficients (the SL_KOEF/Z_SL trap) and a partial sanction,
    // case 1 is refused in full: the features every file should show, however small.
    const int kind = r.below(100);
    plan.uslOk = index == 0 ? 1 : kind < 15 ? 1 : kind < 25 ? 2 : kind < 92 ? 3 : 4;
    const QDate first(o.year, o.month, 1);
    const int base = int(first.toJulianDay());
    const int days = first.daysInMonth();
    const int length = plan.uslOk == 1   ? r.between(3, 14)
                       : plan.uslOk == 2 ? r.between(2, 10)
                       : plan.uslOk == 4 ? 0
                                         : r.between(0, 12);
    plan.day1 = base + r.below(days - length);
    plan.day2 = plan.day1 + length;
    return length;
}

// About a third of the emergency calls take their patient to hospital: the next completed case
// is then the same person's stay from the day of the call. A stay made so is no call itself.
bool callToHospital(const SampleOptions& o, qint64 index, int* callDay = nullptr)
{
    if (index < 1 || index + 1 >= o.completedCases)
        return false;
    CasePlan head;
    Random r(o.seed, kPlanStream, quint64(index));
    drawHead(o, index, r, head);
    if (head.uslOk != 4 || callToHospital(o, index - 1))
        return false;
    if (callDay)
        *callDay = head.day1;
    return Random(o.seed, kLinkStream, quint64(index)).percent(35);
}

} // namespace

QByteArray doctorSnils(const SampleOptions& o, int k)
{
    Random r(o.seed, kDoctorStream, quint64(k));
    return snilsWithCheck(r);
}

bool isDispensarisation(const SampleOptions& o)
{
    QString personal;
    sampleNames(o, &personal, nullptr);
    return intake::RegisterLoad::kindFor(personal) == QLatin1String("D");
}

QString dispensarisationCode(qint64 index, int n)
{
    // 27 codes of each of 36 and 37, then the seven of the preventive examination.
    static const QStringList codes = [] {
        QStringList out;
        for (const int head : {36, 37}) {
            for (int nn = 21; nn <= 99; nn += 3)
                out.append(QStringLiteral("%1.%2").arg(head).arg(nn));
        }
        for (const char* c : {"60.01", "60.02", "60.03", "61.01", "61.02", "61.03", "61.04"})
            out.append(QLatin1String(c));
        return out;
    }();
    return codes[int((index * 7 + n) % codes.size())];
}

QString groupServiceCode(const SampleOptions& o, qint64 index, int uslOk)
{
    Random r(o.seed, kGroupStream, quint64(index));
    if (r.percent(4))
        return QStringLiteral("A1805002");
    return (uslOk == 1 ? QStringLiteral("83.18") : QStringLiteral("93.05")) +
           QStringLiteral("%1").arg(r.between(1, 120), 3, 10, QLatin1Char('0'));
}

void planCase(const SampleOptions& o, qint64 index, CasePlan& plan)
{
    Random r(o.seed, kPlanStream, quint64(index));
    plan.sl.clear();
    plan.usl.clear();
    plan.sank.clear();
    int length = drawHead(o, index, r, plan);
    const bool dispensarisation = isDispensarisation(o);
    if (dispensarisation) {
        plan.uslOk = 3;
        length = std::min(length, 5);
        plan.day2 = plan.day1 + length;
    }
    plan.toHospital = !dispensarisation && callToHospital(o, index);
    plan.doctor = plan.uslOk == 4 ? Random(o.seed, kDoctorStream, quint64(index) + 1000000).below(6) : -1;
    int callDay = 0;
    if (!dispensarisation && callToHospital(o, index - 1, &callDay)) {
        const QDate first(o.year, o.month, 1);
        const int last = int(first.toJulianDay()) + first.daysInMonth() - 1;
        plan.newPerson = false;
        plan.uslOk = 1;
        plan.doctor = -1;
        length = std::min(Random(o.seed, kLinkStream, quint64(index)).between(3, 14), last - callDay);
        plan.day1 = callDay;
        plan.day2 = callDay + length;
    }

    int nSl = 1;
    while (nSl < o.maxCasesPerCompleted && r.percent(25))
        ++nSl;
    if (index == 0)
        nSl = std::max(1, std::min(2, o.maxCasesPerCompleted));
    plan.sumv = 0;
    for (int j = 0; j < nSl; ++j) {
        CasePlan::Case c{};
        c.day1 = plan.day1 + length * j / nSl;
        c.day2 = plan.day1 + length * (j + 1) / nSl;
        c.ksg = plan.uslOk <= 2;
        c.koefs = c.ksg && (index == 0 || r.percent(40)) ? r.between(1, 2) : 0;
        c.firstService = int(plan.usl.size());
        c.services = o.maxServicesPerCase <= 0 ? 0 : r.percent(10) ? 0 : r.between(1, o.maxServicesPerCase);
        qint64 servicesSum = 0;
        for (int u = 0; u < c.services; ++u) {
            CasePlan::Service s{};
            s.kol = plan.uslOk == 3 && r.percent(20) ? 2 : 1;
            s.tarif = c.ksg ? 0 : r.between(300, 3000) * 100 + r.below(100);
            s.sum = s.tarif * s.kol;
            servicesSum += s.sum;
            plan.usl.push_back(s);
        }
        if (c.ksg)
            c.tarif = (plan.uslOk == 1 ? r.between(15000, 120000) : r.between(8000, 40000)) * 100 + r.below(100);
        else if (c.services > 0)
            c.tarif = servicesSum;
        else
            c.tarif = r.between(400, 5000) * 100 + r.below(100);
        c.sum = c.tarif;
        plan.sumv += c.sum;
        plan.sl.push_back(c);
    }

    plan.sankIt = 0;
    const bool sanctioned = index < 2 || r.percent(o.sanctionPercent);
    if (sanctioned && plan.sumv > 0) {
        const bool full = index == 1 || (index != 0 && r.percent(30));
        const int count = full ? 1 : r.between(1, 2);
        for (int k = 0; k < count; ++k) {
            CasePlan::Sanction s{};
            s.tip = r.between(1, 3);
            const qint64 left = plan.sumv - plan.sankIt;
            s.sum = full ? left : std::max<qint64>(1, left * r.between(5, 40) / 100);
            s.firstCase = index == 0 ? 0 : r.below(nSl);
            s.cases = index == 0 ? nSl : r.between(1, nSl - s.firstCase);
            plan.sankIt += s.sum;
            plan.sank.push_back(s);
        }
    }
    plan.sump = plan.sumv - plan.sankIt;
    plan.oplata = plan.sank.empty() ? 1 : plan.sump == 0 ? 2 : 3;
}

QStringView pickDiagnosis(Random& r)
{
    return sv(r.pick(kDiagnoses));
}
QStringView pickServiceCode(Random& r, int uslOk)
{
    return sv(uslOk <= 2 ? r.pick(kHospitalServices) : r.pick(kOutpatientServices));
}
QStringView pickSanctionComment(Random& r)
{
    return sv(r.pick(kSanctionComments));
}
QStringView pickCaseComment(Random& r)
{
    return sv(r.pick(kCaseComments));
}
QStringView pickInsurerName(Random& r)
{
    return sv(r.pick(kInsurers));
}
QStringView invoiceComment()
{
    return u"Счёт за оказанную МП & реестр <основной>";
}

} // namespace samples
