// The order No. 23 case return over a generated month, against the sqlite3 shell running the same
// source statements (the work tables, the case rows, the sanctions and the two reference tables)
// to /dev/null: the ratio of wall times measured in one run (goal: at most 2), and peak memory.
// The generated month is loaded and identified (the repeated stays are found by person group) and
// the order No. 23 reference files the generator writes for it are loaded.
#include "BenchSupport.h"
#include "ReturnsSample.h"
#include "SampleMonth.h"
#include "SampleRegisters.h"
#include "core/Prompter.h"
#include "db/Connection.h"
#include "intake/Identification.h"
#include "intake/RegisterLoad.h"
#include "monitoring/Prikaz23Reference.h"
#include "monitoring/Prikaz23Return.h"
#include "monitoring/ReturnJournal.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int cases = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    auto c = bench::freshDatabase(dir);
    const QString database = dir.filePath(QStringLiteral("bench.db"));
    const QList<samples::SamplePair> pairs = bench::loadSampleMonth(*c, dir, cases, 2018, 3);
    core::NoProgress progress;
    if (!intake::Identification(*c).run().ok)
        return 1;
    for (const auto& [table, file] : samples::writeReferenceFiles(dir.path(), pairs))
        monitoring::loadReferenceTable(*c, *monitoring::prikaz23Table(table), file, progress);
    const qint64 loaded = c->query(QStringLiteral("SELECT count(*) FROM SLUCH")).value(0, 0).toInteger();
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);

    const monitoring::Prikaz23Return kind;
    monitoring::ReturnJournal journal(*c, kind);
    const monitoring::JournalRow row = journal.form(QStringLiteral("2018 03"));
    QElapsedTimer t;
    t.start();
    const QString path = journal.exportTo(row.id, out, progress);
    const qint64 ours = t.elapsed();
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const qint64 zap = f.readAll().count("<ZAP>");

    t.restart();
    const auto rows = monitoring::Prikaz23Return::rows(*c, row.period(), progress);
    const qint64 rowsOnly = t.restart();
    (void)kind.document(*c, row, QStringLiteral("2018-04-01"), progress);
    const qint64 documentOnly = t.restart();
    const db::Params b{{QStringLiteral("DATE_1"), QDate(2018, 3, 1)}, {QStringLiteral("DATE_2"), QDate(2018, 3, 31)}};
    c->execNamed(QStringLiteral("prikaz23_work_create"));
    const qint64 create = t.restart();
    c->execNamed(QStringLiteral("prikaz23_work_fill"), b);
    const qint64 fill = t.restart();
    const db::ResultSet src = c->queryNamed(QStringLiteral("prikaz23_cases"), b);
    const qint64 query = t.restart();
    c->execNamed(QStringLiteral("prikaz23_work_drop"));
    std::printf("parts: result rows %lld ms (work tables %lld + %lld ms, case rows %lld ms, %d source rows), document "
                "with its rows %lld ms\n",
                rowsOnly, create, fill, query, src.rowCount(), documentOnly);

    const QString bounds = QStringLiteral(".parameter set :DATE_1 \"'2018-03-01 00:00:00.000'\"\n"
                                          ".parameter set :DATE_2 \"'2018-03-31 00:00:00.000'\"\n");
    QString script = bounds;
    for (const char* name : {"prikaz23_departments", "prikaz23_coefficients", "prikaz23_work_create",
                             "prikaz23_work_fill", "prikaz23_cases", "prikaz23_mek", "prikaz23_work_drop"})
        script += c->statement(QLatin1String(name)) + QStringLiteral(";\n");
    // The shell runs the statements as they stand: the temp schema is its connection's own too.
    const qint64 reference = bench::shellMilliseconds(database, script);

    std::printf("%d completed cases (+%d of other territories), %lld cases\n", cases, std::max(1, cases / 10), loaded);
    std::printf("Приказ №23: %lld ms, %lld KB, %lld cases in the file: %.2f x the sqlite3 shell over the same "
                "statements (%lld ms)\n",
                ours, QFileInfo(path).size() / 1024, zap, reference > 0 ? double(ours) / double(reference) : 0.0,
                reference);
    std::printf("peak resident set of the run (load included): %lld MB\n", bench::peakKilobytes() / 1024);
    return 0;
}
