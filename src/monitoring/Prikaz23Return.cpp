#include "monitoring/Prikaz23Return.h"

#include "core/Error.h"
#include "core/Prompter.h"
#include "core/ValueText.h"
#include "db/Connection.h"
#include "monitoring/ReturnXml.h"

#include <QHash>

namespace monitoring {

namespace {

const char* const kColumnNames[Prikaz23Return::kColumns] = {
    "VPOLIS", "SPOLIS", "NPOLIS",   "W",       "DR",     "VZST",  "IDCASE", "FOR_POM", "LPU",     "PODR",
    "DATE_1", "DATE_2", "DS1",      "DS2",     "RSLT",   "K_KSG", "KSG_PG", "UR_K",    "SL_K",    "IT_SL",
    "Z_SL",   "IDSL",   "SUM_DIAL", "SUM_KSG", "SUM_IT", "PVT",   "IDSERV", "KOL_USL", "SUM_USL", "CODE_USL"};

} // namespace

const QString& Prikaz23Return::columnName(Column c)
{
    static const auto names = [] {
        std::array<QString, kColumns> out;
        for (int i = 0; i < kColumns; ++i)
            out[i] = QLatin1String(kColumnNames[i]);
        return out;
    }();
    return names[c];
}

QStringList Prikaz23Return::periods(db::Connection&) const
{
    QStringList out;
    for (int y = 2015; y <= 2019; ++y) {
        for (int m = 1; m <= 12; ++m)
            out.append(QStringLiteral("%1 %2").arg(y).arg(m, 2, 10, QLatin1Char('0')));
    }
    return out;
}

QString Prikaz23Return::recodedLpu(const QString& lpu)
{
    static const QHash<QString, QString> codes{
        {QStringLiteral("791001"), QStringLiteral("790001")}, {QStringLiteral("792001"), QStringLiteral("790001")},
        {QStringLiteral("793001"), QStringLiteral("790001")}, {QStringLiteral("791010"), QStringLiteral("790010")},
        {QStringLiteral("796010"), QStringLiteral("790010")}, {QStringLiteral("797010"), QStringLiteral("790010")},
        {QStringLiteral("798010"), QStringLiteral("790010")}, {QStringLiteral("799010"), QStringLiteral("790010")},
        {QStringLiteral("790015"), QStringLiteral("790013")}, {QStringLiteral("790029"), QStringLiteral("790013")},
        {QStringLiteral("790020"), QStringLiteral("790013")}, {QStringLiteral("790017"), QStringLiteral("790040")},
        {QStringLiteral("790018"), QStringLiteral("790040")}};
    return codes.value(lpu, lpu);
}

std::optional<int> Prikaz23Return::ageGroup(QDate birth, QDate start)
{
    if (!birth.isValid() || !start.isValid())
        return std::nullopt;
    const qint64 days = birth.daysTo(start);
    if (days >= 0 && days <= 28)
        return 1;
    if (days >= 29 && days <= 90)
        return 2;
    if (days >= 91 && days <= 365)
        return 3;
    int age = start.year() - birth.year();
    if (start.month() < birth.month() || (start.month() == birth.month() && start.day() < birth.day()))
        --age;
    if (age >= 1 && age <= 3)
        return 4;
    if (age >= 4 && age <= 17)
        return 5;
    if (age >= 18 && age <= 59)
        return 6;
    if (age >= 60 && age <= 74)
        return 7;
    if (age >= 75)
        return 8;
    return std::nullopt;
}

QString Prikaz23Return::daySuffix2017(int group)
{
    // The last group of each run and the suffix of the run, in ascending order.
    static const struct {
        int last;
        const char* suffix;
    } runs[] = {{7, ".27"},   {8, ".07"},   {9, ".05"},   {10, ".11"},  {11, ".43"},  {12, ".02"},  {15, ".23"},
                {17, ".21"},  {18, ".13"},  {20, ".08"},  {30, ".09"},  {32, ".02"},  {34, ".49"},  {36, ".34"},
                {38, ".14"},  {39, ".47"},  {43, ".12"},  {54, ".23"},  {60, ".41"},  {66, ".40"},  {68, ".46"},
                {69, ".32"},  {70, ".50"},  {73, ".13"},  {74, ".22"},  {75, ".01"},  {76, ".13"},  {80, ".18"},
                {86, ".21"},  {99, ".13"},  {100, ".19"}, {103, ".22"}, {107, ".08"}, {108, ".34"}, {112, ".65"},
                {113, ".14"}, {114, ".02"}, {115, ".18"}, {116, ".47"}, {117, ".65"}, {118, ".41"}, {119, ".34"},
                {120, ".13"}};
    if (group < 1)
        return {};
    for (const auto& r : runs) {
        if (group <= r.last)
            return QLatin1String(r.suffix);
    }
    return {};
}

QString Prikaz23Return::withPoints(const QString& code)
{
    const qsizetype n = code.size();
    if (code.startsWith(QLatin1Char('A')) && n >= 8 && n <= 12) {
        QString out = code.left(3) + QLatin1Char('.') + code.mid(3, 2) + QLatin1Char('.') + code.mid(5, 3);
        if (n > 8)
            out += QLatin1Char('.') + code.mid(8);
        return out;
    }
    if (code.startsWith(QLatin1Char('B')) && n > 6)
        return code.left(3) + QLatin1Char('.') + code.mid(3, 3) + QLatin1Char('.') + code.mid(6);
    return code;
}

namespace {

// ISP_OB opened, with its header and the journal row's identification.
void writeHeader(ReturnDocument& doc, const JournalRow& row, const QString& exportDate)
{
    doc.open(QStringLiteral("ISP_OB"));
    doc.open(QStringLiteral("ZGLV"), 3);
    doc.element(QStringLiteral("VERSION"), QStringLiteral("2.0"), 5);
    doc.element(QStringLiteral("DATA"), exportDate, 5);
    doc.element(QStringLiteral("FILENAME"), row.fileName, 9);
    doc.close(QStringLiteral("ZGLV"), 3);
    doc.open(QStringLiteral("SVD"), 3);
    doc.element(QStringLiteral("CODE"), QString::number(row.id), 9);
    doc.element(QStringLiteral("YEAR"), row.year, 9);
    doc.element(QStringLiteral("MONTH"), row.month, 9);
    doc.close(QStringLiteral("SVD"), 3);
}

} // namespace

namespace {

bool empty(const core::Value& v)
{
    return v.isNull() || (v.type() == core::Value::Type::Text && v.toText().isEmpty());
}

bool isDialysis(const Prikaz23Return::Row& r)
{
    return r[Prikaz23Return::K_KSG].type() == core::Value::Type::Text &&
           r[Prikaz23Return::K_KSG].toText() == QLatin1String("DIAL");
}

// The cases one ZAP each, as their rows come: a case is the run of rows with one IDCASE, its first
// row gives the case's elements and every row its service.
class CaseWriter {
public:
    explicit CaseWriter(ReturnDocument& doc) : doc_(doc) {}

    void take(const Prikaz23Return::Row& r)
    {
        if (!open_ || !(r[Prikaz23Return::IDCASE] == current_)) {
            finish();
            start(r);
        }
        service(r);
    }
    void finish()
    {
        if (!open_)
            return;
        doc_.close(u"SLUCH", 7);
        doc_.close(u"ZAP", 5);
        open_ = false;
    }

private:
    using R = Prikaz23Return;
    void put(const R::Row& r, R::Column c, ValueKind kind = ValueKind::Text)
    {
        doc_.writer(R::columnName(c), r[c], kind);
    }
    void start(const R::Row& r);
    void service(const R::Row& r)
    {
        if (empty(r[R::CODE_USL]))
            return;
        doc_.open(u"USL", 9);
        put(r, R::IDSERV);
        put(r, R::CODE_USL);
        if (isDialysis(r)) {
            put(r, R::KOL_USL);
            put(r, R::SUM_USL, ValueKind::Decimal);
        }
        doc_.close(u"USL", 9);
    }

    ReturnDocument& doc_;
    bool open_ = false;
    core::Value current_;
    int number_ = 0;
};

void CaseWriter::start(const R::Row& r)
{
    open_ = true;
    current_ = r[R::IDCASE];
    doc_.open(u"ZAP", 5);
    doc_.element(u"N_ZAP", QString::number(++number_), 5);
    doc_.open(u"PACIENT", 7);
    put(r, R::VPOLIS);
    put(r, R::SPOLIS);
    const QString npolis = returnText(r[R::NPOLIS]);
    doc_.element(u"NPOLIS", npolis.isEmpty() ? QStringLiteral("0") : npolis, 7);
    put(r, R::W);
    put(r, R::DR, ValueKind::Date);
    put(r, R::VZST);
    doc_.close(u"PACIENT", 7);
    doc_.open(u"SLUCH", 7);
    for (R::Column c : {R::IDCASE, R::FOR_POM, R::LPU, R::PODR})
        put(r, c);
    put(r, R::DATE_1, ValueKind::Date);
    put(r, R::DATE_2, ValueKind::Date);
    for (R::Column c : {R::DS1, R::DS2, R::RSLT, R::K_KSG, R::KSG_PG, R::UR_K, R::SL_K})
        put(r, c);
    put(r, R::IT_SL, ValueKind::Decimal);
    if (returnText(r[R::SL_K]) != QLatin1String("0")) {
        doc_.open(u"SL_KOEF", 9);
        put(r, R::IDSL);
        put(r, R::Z_SL, ValueKind::Decimal);
        doc_.close(u"SL_KOEF", 9);
    }
    put(r, isDialysis(r) ? R::SUM_DIAL : R::SUM_KSG, ValueKind::Decimal);
    put(r, R::SUM_IT, ValueKind::Decimal);
    put(r, R::PVT);
}

} // namespace

QByteArray Prikaz23Return::document(db::Connection& connection, const JournalRow& row, const QString& exportDate,
                                    core::Progress& progress) const
{
    progress.begin(QStringLiteral("Приказ №23: %1").arg(row.fileName), 3);
    ReturnDocument doc;
    writeHeader(doc, row, exportDate);
    doc.open(u"PODR", 5);
    CaseWriter cases(doc);
    forEachRow(connection, row.period(), progress, [&cases](const Row& r) { cases.take(r); });
    cases.finish();
    doc.close(u"PODR", 5);
    doc.close(u"ISP_OB");
    progress.advance(3);
    progress.end();
    return doc.bytes();
}

} // namespace monitoring
