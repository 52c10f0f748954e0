// Monitoring No. 15 and the order-104 monitoring file over a generated month, each against the
// sqlite3 shell running the same source queries to /dev/null: ratios of wall times measured in one
// run (goal: at most 2), and the memory the finished document holds (its file's bytes).
#include "BenchSupport.h"
#include "SampleMonth.h"
#include "SampleRegisters.h"
#include "core/Prompter.h"
#include "db/Connection.h"
#include "intake/RegisterLoad.h"
#include "monitoring/Monitor15.h"
#include "monitoring/P104Files.h"
#include "monitoring/ReturnJournal.h"
#include "monitoring/ReturnXml.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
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
    bench::loadSampleMonth(*c, dir, cases, 2017, 3);
    core::NoProgress progress;
    const qint64 loaded = c->query(QStringLiteral("SELECT count(*) FROM SLUCH")).value(0, 0).toInteger();
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);

    // Monitoring No. 15: forming marks the month's cases, the export reads the volumes and the cases.
    const monitoring::Monitor15 kind;
    monitoring::ReturnJournal journal(*c, kind);
    QElapsedTimer t;
    t.start();
    const monitoring::JournalRow row = journal.form(QStringLiteral("2017 03"));
    const qint64 forming = t.restart();
    const QString or79 = journal.exportTo(row.id, out, progress);
    const qint64 ours15 = t.restart();
    const QByteArray document = kind.document(*c, row, QStringLiteral("2017-04-01"), progress);
    t.restart();
    (void)kind.document(*c, row, QStringLiteral("2017-04-01"), progress);
    const qint64 docOnly = t.restart();
    (void)monitoring::Monitor15::profiles(*c, row.period());
    const qint64 profOnly = t.restart();
    (void)c->queryNamed(QStringLiteral("monitor15_cases"), {{QStringLiteral("ID"), row.id}});
    const qint64 casesOnly = t.restart();
    std::printf("Мониторинг №15 parts: document %lld ms (volume query %lld ms, case query %lld ms), %lld bytes\n",
                docOnly, profOnly, casesOnly, qint64(document.size()));
    const QString script15 = QStringLiteral(".parameter set :PERIOD \"'2017 03'\"\n.parameter set :ID %1\n%2;\n%3;\n")
                                 .arg(row.id)
                                 .arg(c->statement(QStringLiteral("monitor15_profil")),
                                      c->statement(QStringLiteral("monitor15_cases")));
    const qint64 reference15 = bench::shellMilliseconds(database, script15);

    // The order-104 monitoring file: the month's cases and the statistics over them.
    monitoring::P104Files p104(*c);
    t.restart();
    const QString mr79 = p104.write(monitoring::P104File::Monitoring, QStringLiteral("2017"), QStringLiteral("03"),
                                    out);
    const qint64 ours104 = t.restart();
    const QString script104 = QStringLiteral(".parameter set :YEAR 2017\n.parameter set :MONTH 3\n%1;\n")
                                  .arg(c->statement(QStringLiteral("p104_cases")));
    const qint64 reference104 = bench::shellMilliseconds(database, script104);

    std::printf("%d completed cases (+%d of other territories), %lld cases; forming %lld ms\n", cases,
                std::max(1, cases / 10), loaded, forming);
    std::printf(
        "Мониторинг №15: %lld ms, %lld KB, %lld lines: %.2f x the sqlite3 shell over the same queries (%lld ms)\n",
        ours15, QFileInfo(or79).size() / 1024, qint64(document.count("\r\n")),
        reference15 > 0 ? double(ours15) / double(reference15) : 0.0, reference15);
    std::printf("Приказ 104 (MR): %lld ms, %lld KB: %.2f x the sqlite3 shell over the same query (%lld ms)\n", ours104,
                QFileInfo(mr79).size() / 1024, reference104 > 0 ? double(ours104) / double(reference104) : 0.0,
                reference104);
    std::printf(
        "held by the Monitoring No. 15 document: %lld MB; peak resident set of the run (load included): %lld MB\n",
        qint64(document.capacity()) / (1024 * 1024), bench::peakKilobytes() / 1024);
    return 0;
}
