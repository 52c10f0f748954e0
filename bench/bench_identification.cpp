// Identification of generated persons on SQLite: the production numbering on a million persons
// against the step-by-step reference, whose time on a million is extrapolated from its growth
// between 10,000 and 20,000 persons (it is quadratic in places and cannot be run on a million).
//
//   bench_identification [persons]        (default 1000000)

#include "IdentificationReference.h"
#include "db/Schema.h"
#include "db/sqlite/SqliteConnection.h"
#include "intake/Identification.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

// Peak resident memory of this process in MiB, where the system tells it (Linux).
double peakMiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

QString jsonText(const QString& s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// A quarter of the persons are further copies of a human (groups of two to five), a tenth carry
// the number of an earlier run; names from pools large enough that strangers rarely collide.
void generate(const QString& file, int persons, unsigned seed)
{
    db::ConnectionSettings s;
    s.engine = db::Engine::Sqlite;
    s.database = file;
    db::createDatabase(s);
    auto c = db::SqliteConnection::open(file);
    std::mt19937 random(seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };

    std::vector<int> humanOf;
    humanOf.reserve(std::size_t(persons));
    int humans = 0;
    while (int(humanOf.size()) < persons) {
        // 25% of rows in groups: groups of 2..5 (mean 3.5) against singletons.
        const int size = uniform(0, 99) < 9 ? uniform(2, 5) : 1;
        for (int k = 0; k < size && int(humanOf.size()) < persons; ++k)
            humanOf.push_back(humans);
        ++humans;
    }
    std::shuffle(humanOf.begin(), humanOf.end(), random);
    std::vector<int> numbered(std::size_t(humans), 0);
    for (int h = 0; h < humans; ++h)
        numbered[std::size_t(h)] = uniform(0, 99) < 10 ? h + 1 : 0;

    db::Transaction t(*c);
    c->exec(QStringLiteral("INSERT INTO ZGLV_PERS (ID_ZGLV_PERS, FILENAME) VALUES (1, 'LBENCH')"));
    c->exec(QStringLiteral("INSERT INTO FILES (ID_FILES, NAME_FILE) VALUES (1, 'HBENCH.XML')"));
    const int chunk = 20000;
    for (int begin = 0; begin < persons; begin += chunk) {
        QString pers = QStringLiteral("["), pac = QStringLiteral("[");
        for (int i = begin; i < std::min(persons, begin + chunk); ++i) {
            const int h = humanOf[std::size_t(i)];
            std::mt19937 person(unsigned(h) * 2654435761u + seed);
            auto pick = [&](int n) { return int(person() % unsigned(n)); };
            const QString fam = QStringLiteral("Фамилия%1").arg(pick(5000));
            const QString im = QStringLiteral("Имя%1").arg(pick(300));
            const QString ot = pick(20) == 0 ? QString() : QStringLiteral("Отчество%1").arg(pick(300));
            const QDate dr = QDate(1940, 1, 1).addDays(pick(80 * 365));
            const QString npolis = QStringLiteral("%1").arg(7900000000000000LL + h);
            const bool series = pick(3) == 0;
            if (i > begin) {
                pers += QLatin1Char(',');
                pac += QLatin1Char(',');
            }
            const int identify = numbered[std::size_t(h)] != 0 && uniform(0, 99) < 80 ? numbered[std::size_t(h)] : 0;
            pers += QStringLiteral("[%1,%2,%3,%4,%5,%6,%7]")
                        .arg(i + 1)
                        .arg(jsonText(fam), jsonText(im), ot.isEmpty() ? QStringLiteral("null") : jsonText(ot),
                             jsonText(dr.toString(Qt::ISODate) + QStringLiteral(" 00:00:00")),
                             jsonText(QString::number(100000 + pick(900000))))
                        .arg(identify ? QString::number(identify) : QStringLiteral("null"));
            pac += QStringLiteral("[%1,%2,%3]")
                       .arg(i + 1)
                       .arg(series ? jsonText(QStringLiteral("ВС")) : QStringLiteral("null"), jsonText(npolis));
        }
        pers += QLatin1Char(']');
        pac += QLatin1Char(']');
        c->exec(QStringLiteral("INSERT INTO PERS (ID_PERS, ID_ZGLV_PERS, FAM, IM, OT, DR, DOCNUM, identify)"
                               " SELECT value->>0, 1, value->>1, value->>2, value->>3, value->>4, value->>5, value->>6"
                               " FROM json_each(:ROWS)"),
                {{QStringLiteral("ROWS"), pers}});
        c->exec(QStringLiteral("INSERT INTO PACIENT (ID_FILES, ID_PERS, SPOLIS, NPOLIS)"
                               " SELECT 1, value->>0, value->>1, value->>2 FROM json_each(:ROWS)"),
                {{QStringLiteral("ROWS"), pac}});
    }
    t.commit();
}

// Runs one identification in a child process so that its peak memory is its own.
struct Timing {
    double seconds = 0;
    double peak = -1;
};

Timing runChild(const QString& mode, const QString& file)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode, file});
    p.waitForFinished(-1);
    const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
    if (p.exitCode() != 0 || parts.size() != 2) {
        std::fprintf(stderr, "%s run failed\n", qPrintable(mode));
        std::exit(1);
    }
    return {parts[0].toDouble(), parts[1].toDouble()};
}

int child(const QString& mode, const QString& file)
{
    auto c = db::SqliteConnection::open(file);
    QElapsedTimer timer;
    timer.start();
    if (mode == QLatin1String("production")) {
        if (!intake::Identification(*c).run().ok)
            return 1;
    } else {
        testing_support::identifyLiterally(*c);
    }
    std::printf("%.3f %.1f\n", double(timer.nsecsElapsed()) / 1e9, peakMiB());
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--child"))
        return child(args[2], args[3]);
    const int million = args.size() > 1 ? args[1].toInt() : 1000000;

    QTemporaryDir dir;
    auto prepared = [&](int persons) {
        const QString file = dir.filePath(QStringLiteral("p%1.db").arg(persons));
        generate(file, persons, 7);
        return file;
    };
    auto copy = [&](const QString& file, const QString& name) {
        const QString to = dir.filePath(name);
        QFile::copy(file, to);
        return to;
    };
    const QString small = prepared(10000), medium = prepared(20000);
    const Timing ref10 = runChild(QStringLiteral("reference"), copy(small, QStringLiteral("r10.db")));
    const Timing ref20 = runChild(QStringLiteral("reference"), copy(medium, QStringLiteral("r20.db")));
    const Timing prod20 = runChild(QStringLiteral("production"), copy(medium, QStringLiteral("q20.db")));
    const QString big = prepared(million);
    const Timing prod = runChild(QStringLiteral("production"), big);

    const double growth = std::log(ref20.seconds / ref10.seconds) / std::log(2.0);
    const double refScaled = ref20.seconds * std::pow(double(million) / 20000.0, growth);
    std::printf("identification, SQLite, generated persons (1/4 duplicates in groups of 2-5, 1/10 numbered)\n");
    std::printf("  reference  10,000: %8.2f s   20,000: %8.2f s   growth exponent %.2f\n", ref10.seconds, ref20.seconds,
                growth);
    std::printf("  production 20,000: %8.2f s   ratio reference/production at 20,000: %.1f\n", prod20.seconds,
                ref20.seconds / prod20.seconds);
    std::printf("  production %d: %8.2f s, peak memory %.0f MiB\n", million, prod.seconds, prod.peak);
    std::printf("  reference scaled to %d: %.0f s; ratio reference/production: %.0f\n", million, refScaled,
                refScaled / prod.seconds);
    std::printf("  goal: under 60 s and 2048 MiB -> %s\n", prod.seconds < 60 && prod.peak < 2048 ? "met" : "NOT met");
    return 0;
}
