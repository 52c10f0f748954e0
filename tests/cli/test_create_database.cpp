#include "QtPrinters.h"
#include "TempDir.h"
#include "db/Schema.h"
#include "db/sqlite/SqliteConnection.h"

#include <QProcess>

namespace {

struct CliRun {
    int exitCode;
    QString out;
    QString err;
};

CliRun cli(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(KORVALIS_CLI), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

using CreateDatabase = testing_support::TempDirTest;

} // namespace

TEST_F(CreateDatabase, BuildsACompleteDatabaseAndNeverOverwritesOne)
{
    const QString file = path(QStringLiteral("k.db"));
    const QStringList args{QStringLiteral("create-database"), QStringLiteral("--engine"), QStringLiteral("sqlite"),
                           QStringLiteral("--database"), file, QStringLiteral("--ini"), path(QStringLiteral("none.ini"))};
    const CliRun first = cli(args);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(db::databaseVersion(*db::SqliteConnection::open(file)), QStringLiteral("2.10"));
    for (const QString& side : db::sideDatabaseNames())
        EXPECT_TRUE(QFile::exists(db::SqliteConnection::sidePath(file, side))) << side.toStdString();

    const QByteArray before = readBytes(file);
    const CliRun second = cli(args);
    EXPECT_NE(second.exitCode, 0);
    EXPECT_TRUE(second.err.contains(QStringLiteral("уже существует"))) << second.err.toStdString();
    EXPECT_EQ(readBytes(file), before);
}

TEST_F(CreateDatabase, AnyExistingFileIsRefusedAndLeftAlone)
{
    const QString file = path(QStringLiteral("notes.txt"));
    writeBytes(file, "my notes");
    const CliRun r = cli({QStringLiteral("create-database"), QStringLiteral("--engine"), QStringLiteral("sqlite"),
                       QStringLiteral("--database"), file});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(readBytes(file), "my notes");
    EXPECT_FALSE(QFile::exists(db::SqliteConnection::sidePath(file, QStringLiteral("MTR"))));
}

TEST_F(CreateDatabase, PrintsTheSqlServerScriptForADba)
{
    const CliRun r = cli({QStringLiteral("create-database"), QStringLiteral("--engine"), QStringLiteral("sqlserver"),
                       QStringLiteral("--database"), QStringLiteral("Korvalis]x"), QStringLiteral("--print")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("CREATE DATABASE [Korvalis]]x] COLLATE Cyrillic_General_CI_AS\nGO")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("USE [Korvalis]]x]\nGO")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("sp_addextendedproperty")));
    const CliRun bad = cli({QStringLiteral("create-database"), QStringLiteral("--engine"), QStringLiteral("sqlserver"),
                         QStringLiteral("--collation"), QStringLiteral("x; DROP DATABASE y"), QStringLiteral("--print")});
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_TRUE(bad.out.isEmpty());
}

TEST_F(CreateDatabase, UnknownCommandOrEngineIsAUsageError)
{
    EXPECT_EQ(cli({QStringLiteral("no-such-command")}).exitCode, 2);
    EXPECT_NE(cli({QStringLiteral("create-database"), QStringLiteral("--engine"), QStringLiteral("oracle"),
                   QStringLiteral("--database"), path(QStringLiteral("x.db"))})
                  .exitCode,
              0);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("x.db"))));
}
