// Load of a generated register pair into a fresh SQLite database, against `xmllint --stream` reading
// the same two files in the same run. Usage: bench_load [completed cases, default 100000]
#include "BenchSupport.h"
#include "SampleRegisters.h"
#include "core/Prompter.h"
#include "intake/RegisterLoad.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <sys/resource.h>

namespace {

qint64 peakKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

double xmllintSeconds(const samples::SamplePair& p)
{
    QElapsedTimer t;
    t.start();
    QProcess x;
    x.start(QStringLiteral("xmllint"), {QStringLiteral("--stream"), QStringLiteral("--noout"), p.personalPath, p.mainPath});
    x.waitForFinished(-1);
    return t.elapsed() / 1000.0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int cases = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    samples::SampleOptions o;
    o.completedCases = cases;
    o.maxServicesPerCase = 1;
    const samples::SamplePair p = samples::writeSamplePair(dir.path(), o);
    const double mb = (p.totals.personalBytes + p.totals.mainBytes) / 1e6;
    const qint64 before = peakKiB();

    // The better of two runs on each side, so that a passing disturbance of the machine weighs less.
    const double reference = std::min(xmllintSeconds(p), xmllintSeconds(p));
    QStringList lines;
    auto loadSeconds = [&](const QString& database) {
        auto c = bench::freshDatabase(dir, database);
        core::NoProgress progress;
        lines = QStringList{p.personalPath};
        QElapsedTimer t;
        t.start();
        intake::RegisterLoad(*c, progress, dir.filePath(QStringLiteral("error.log"))).run(lines);
        return t.elapsed() / 1000.0;
    };
    const double load = std::min(loadSeconds(QStringLiteral("first.db")), loadSeconds(QStringLiteral("second.db")));
    const qint64 peak = peakKiB();

    out << "register load: " << cases << " completed cases, " << QString::number(mb, 'f', 1) << " MB in the pair\n"
        << "verdict: " << lines.front() << '\n'
        << "xmllint --stream: " << QString::number(reference, 'f', 2) << " s, load: " << QString::number(load, 'f', 2) << " s\n"
        << "ratio load / xmllint: " << QString::number(load / reference, 'f', 2) << " (goal <= 2.5)\n"
        << "peak memory: " << peak / 1024 << " MB (" << before / 1024 << " MB before the load; goal <= 300 MB)\n";
    return 0;
}
