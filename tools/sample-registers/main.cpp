#include "ReturnsSample.h"
#include "SampleRegisters.h"

#include "core/Error.h"
#include "db/Connection.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTextStream>

namespace {

QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

int intValue(const QCommandLineParser& p, const QString& name, int fallback)
{
    if (!p.isSet(name))
        return fallback;
    bool ok = false;
    const int v = p.value(name).toInt(&ok);
    if (!ok)
        throw core::Error(QStringLiteral("--%1: ожидается целое число, а не «%2»").arg(name, p.value(name)));
    return v;
}

// "M610099" → type M, code 610099.
void party(const QCommandLineParser& p, const QString& name, QChar* type, QString* code)
{
    if (!p.isSet(name))
        return;
    const QString v = p.value(name);
    if (v.size() < 2)
        throw core::Error(QStringLiteral("--%1: ожидается тип и код, например M610099").arg(name));
    *type = v[0];
    *code = v.mid(1);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvalis-sample-registers"));

    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Пишет в ПАПКУ пару файлов реестра (персональные данные PERS_LIST и основной файл ZL_LIST)\n"
                       "из псевдослучайных данных: одинаковые параметры дают одинаковые байты.\n"
                       "Имена: персональный файл — префикс + тело (LM610099S61001_20011), основной — буква вида\n"
                       "(H, T, D) + имя персонального без начальной L (HM610099S61001_20011).\n"
                       "Пример: korvalis-sample-registers --cases 100000 --seed 7 /tmp/reg"));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("ПАПКА"), QStringLiteral("существующая папка для двух файлов"));
    p.addOptions({
        {QStringLiteral("seed"), QStringLiteral("начальное число (по умолчанию 1)"), QStringLiteral("n")},
        {QStringLiteral("cases"), QStringLiteral("число законченных случаев Z_SL = записей ZAP (по умолчанию 100)"),
         QStringLiteral("n")},
        {QStringLiteral("max-sl"), QStringLiteral("наибольшее число SL в Z_SL (по умолчанию 3)"), QStringLiteral("n")},
        {QStringLiteral("max-usl"), QStringLiteral("наибольшее число USL в SL (по умолчанию 2)"), QStringLiteral("n")},
        {QStringLiteral("sanctions"), QStringLiteral("доля Z_SL с санкциями, % (по умолчанию 15)"),
         QStringLiteral("n")},
        {QStringLiteral("version"), QStringLiteral("версия формата: 3.1 или 3.2 (по умолчанию 3.1)"),
         QStringLiteral("v")},
        {QStringLiteral("prefix"),
         QStringLiteral("начало имени персонального файла: LM, LS, LSS, LT, LP… (по умолчанию LM)"),
         QStringLiteral("p")},
        {QStringLiteral("sender"), QStringLiteral("отправитель: тип и код (по умолчанию M610099)"),
         QStringLiteral("tc")},
        {QStringLiteral("receiver"), QStringLiteral("получатель: тип и код (по умолчанию S61001)"),
         QStringLiteral("tc")},
        {QStringLiteral("period"), QStringLiteral("отчётный период ГГГГ-ММ (по умолчанию 2020-01)"),
         QStringLiteral("yyyy-mm")},
        {QStringLiteral("packet"), QStringLiteral("номер пакета (по умолчанию 1)"), QStringLiteral("n")},
        {QStringLiteral("upper-ext"), QStringLiteral("расширение .XML вместо .xml")},
        {QStringLiteral("month"),
         QStringLiteral("также реестр иногородних той же МО для ТФОМС 79 (десятая часть случаев)")},
        {QStringLiteral("utf8-body"), QStringLiteral("байты UTF-8 при объявленной windows-1251 (испорченный файл)")},
        {QStringLiteral("disp"),
         QStringLiteral("также реестр диспансеризации той же МО (вид D: LPM…/DPM…, пятая часть случаев)")},
        {QStringLiteral("references"),
         QStringLiteral("также справочники приказа №23 для этих МО и групп: TKOMO_2.csv … TSLKOEF.csv для "
                        "korvalis-cli reference-load")},
        {QStringLiteral("srz3"),
         QStringLiteral("заполнить регистр застрахованных srz3 базы SQLite ФАЙЛ лицами этих реестров "
                        "(прикрепление, врачи, смерти, полисы)"),
         QStringLiteral("file")},
    });
    p.process(app);
    if (p.positionalArguments().size() != 1) {
        err() << p.helpText();
        return 2;
    }
    try {
        samples::SampleOptions o;
        if (p.isSet(QStringLiteral("seed"))) {
            bool ok = false;
            o.seed = p.value(QStringLiteral("seed")).toUInt(&ok);
            if (!ok)
                throw core::Error(QStringLiteral("--seed: ожидается целое число от 0 до 4294967295"));
        }
        o.completedCases = intValue(p, QStringLiteral("cases"), o.completedCases);
        o.maxCasesPerCompleted = intValue(p, QStringLiteral("max-sl"), o.maxCasesPerCompleted);
        o.maxServicesPerCase = intValue(p, QStringLiteral("max-usl"), o.maxServicesPerCase);
        o.sanctionPercent = intValue(p, QStringLiteral("sanctions"), o.sanctionPercent);
        o.packet = intValue(p, QStringLiteral("packet"), o.packet);
        if (p.isSet(QStringLiteral("version")))
            o.version = p.value(QStringLiteral("version"));
        if (p.isSet(QStringLiteral("prefix")))
            o.kindPrefix = p.value(QStringLiteral("prefix"));
        party(p, QStringLiteral("sender"), &o.senderType, &o.senderCode);
        party(p, QStringLiteral("receiver"), &o.receiverType, &o.receiverCode);
        if (p.isSet(QStringLiteral("period"))) {
            const auto m =
                QRegularExpression(QStringLiteral("^(\\d{4})-(\\d{1,2})$")).match(p.value(QStringLiteral("period")));
            if (!m.hasMatch())
                throw core::Error(QStringLiteral("--period: ожидается ГГГГ-ММ"));
            o.year = m.captured(1).toInt();
            o.month = m.captured(2).toInt();
        }
        o.upperCaseExtension = p.isSet(QStringLiteral("upper-ext"));
        o.utf8Body = p.isSet(QStringLiteral("utf8-body"));

        QElapsedTimer timer;
        timer.start();
        const QString folder = p.positionalArguments().first();
        QList<samples::SamplePair> pairs = p.isSet(QStringLiteral("month"))
                                               ? samples::writeSampleMonth(folder, o)
                                               : QList<samples::SamplePair>{samples::writeSamplePair(folder, o)};
        if (p.isSet(QStringLiteral("disp")))
            pairs.append(samples::writeDispensarisationPair(folder, o));
        for (const samples::SamplePair& pair : pairs) {
            const samples::SampleTotals& t = pair.totals;
            out()
                << QDir::toNativeSeparators(pair.personalPath) << '\n'
                << QDir::toNativeSeparators(pair.mainPath) << '\n'
                << QStringLiteral(
                       "PERS %1, ZAP %2, Z_SL %3, SL %4, USL %5, SANK %6, SL_KOEF/Z_SL %7, без отчества %8\n")
                       .arg(t.persons)
                       .arg(t.entries)
                       .arg(t.completedCases)
                       .arg(t.cases)
                       .arg(t.services)
                       .arg(t.sanctions)
                       .arg(t.koefZSl)
                       .arg(t.withoutPatronymic)
                << QStringLiteral("SUMMAV %1, SUMMAP %2, SANK_MEK %3, SANK_MEE %4, SANK_EKMP %5\n")
                       .arg(samples::formatKopecks(t.sumv), samples::formatKopecks(t.sump),
                            samples::formatKopecks(t.sanctionSum[0]), samples::formatKopecks(t.sanctionSum[1]),
                            samples::formatKopecks(t.sanctionSum[2]))
                << QStringLiteral("байт: %1 + %2, %3 мс\n").arg(t.personalBytes).arg(t.mainBytes).arg(timer.elapsed());
        }
        if (p.isSet(QStringLiteral("srz3"))) {
            db::ConnectionSettings s;
            s.engine = db::Engine::Sqlite;
            s.database = p.value(QStringLiteral("srz3"));
            samples::seedPopulationRegister(*db::connect(s), pairs);
            out() << QStringLiteral("srz3: %1\n").arg(QDir::toNativeSeparators(s.database));
        }
        if (p.isSet(QStringLiteral("references"))) {
            for (const auto& [table, path] : samples::writeReferenceFiles(folder, pairs))
                out() << table << ' ' << QDir::toNativeSeparators(path) << '\n';
        }
        return 0;
    } catch (const core::Error& e) {
        err() << e.message() << '\n';
        return 1;
    }
}
