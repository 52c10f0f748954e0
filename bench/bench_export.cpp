// "Для МО" of a generated register against the sqlite3 shell running the same source query to
// /dev/null: the ratio of wall times measured in one run (goal: at most 2).
#include "BenchSupport.h"
#include "SampleRegisters.h"
#include "core/Prompter.h"
#include "db/Connection.h"
#include "db/Schema.h"
#include "export/RegisterXml.h"
#include "intake/RegisterLoad.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int cases = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    auto c = bench::freshDatabase(dir);
    samples::SampleOptions o;
    o.completedCases = cases;
    const samples::SamplePair pair = samples::writeSamplePair(dir.path(), o);
    core::NoProgress progress;
    QStringList lines{pair.personalPath};
    intake::RegisterLoad(*c, progress, dir.filePath(QStringLiteral("error.log"))).run(lines);
    const qint64 id = c->query(QStringLiteral("SELECT max(ID_FILES) FROM FILES")).value(0, 0).toInteger();
    const QString sql = c->statement(QStringLiteral("export_register_rows"));

    QElapsedTimer t;
    t.start();
    QProcess shell;
    shell.setStandardOutputFile(QProcess::nullDevice());
    shell.start(QStringLiteral("sqlite3"), {dir.filePath(QStringLiteral("bench.db"))});
    shell.write(QStringLiteral(".parameter set :ID %1\n%2;\n").arg(id).arg(sql).toUtf8());
    shell.closeWriteChannel();
    shell.waitForFinished(-1);
    const qint64 reference = t.restart();
    if (shell.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 failed\n");
        return 1;
    }
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    exportfiles::writeRegisterXml(*c, id, out);
    const qint64 ours = t.restart();
    const db::ResultSet rows = c->queryNamed(QStringLiteral("export_register_rows"), {{QStringLiteral("ID"), id}});
    const qint64 queryOnly = t.restart();
    const auto xml = exportfiles::buildRegisterXml(rows);
    const qint64 buildOnly = t.elapsed();
    std::printf("query %lld ms, lines %lld ms, shell %lld ms, all %lld ms\n", queryOnly, buildOnly, reference, ours);
    std::printf("Для МО, %d completed cases: %.2f x the sqlite3 shell over the same query (%s)\n", cases,
                reference > 0 ? double(ours) / double(reference) : 0.0, qPrintable(lines[0]));
    return 0;
}
