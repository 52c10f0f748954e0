#include "db/Schema.h"

#include "db/Error.h"
#include "db/sqlite/SqliteConnection.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace db {

namespace {

QStringList splitAtGo(const QString& text)
{
    static const QRegularExpression go(QStringLiteral(R"(^[ \t]*GO[ \t]*$)"),
                                       QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    QStringList out;
    for (const QString& piece : QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(go)) {
        if (!piece.trimmed().isEmpty())
            out.append(piece.trimmed());
    }
    return out;
}

QStringList scriptFiles(Dialect dialect, const QString& part)
{
    QString folder = QStringLiteral(":/db/schema/") + dialectName(dialect);
    if (!part.isEmpty())
        folder += QLatin1Char('/') + part;
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.sql")}, QDir::Files);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    return files;
}

QString readResource(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(Error::Kind::General, QStringLiteral("нет сценария %1").arg(path));
    return QString::fromUtf8(f.readAll());
}

void runBatches(Connection& c, const QStringList& batches)
{
    for (const QString& batch : batches)
        c.exec(batch, {}, 600);
}

// The mapping schemas of the register formats: one row per version and kind.
struct MappingSchemaRow {
    QString version;
    QString kind;
    QString xsd;
};
QList<MappingSchemaRow> mappingSchemaRows()
{
    const QString personal = readResource(QStringLiteral(":/db/shems/personal.xsd"));
    const QString registers = readResource(QStringLiteral(":/db/shems/register.xsd"));
    QList<MappingSchemaRow> rows;
    for (const char* version : {"3.1", "3.2"}) {
        for (const char* kind : {"L", "H", "T", "D"})
            rows.append({QString::fromLatin1(version), QString::fromLatin1(kind),
                         qstrcmp(kind, "L") == 0 ? personal : registers});
    }
    return rows;
}

void seedMappingSchemas(Connection& c)
{
    for (const MappingSchemaRow& row : mappingSchemaRows()) {
        c.execNamed(QStringLiteral("shems_insert"), {{QStringLiteral("VERSION"), row.version},
                                                     {QStringLiteral("TIP"), row.kind},
                                                     {QStringLiteral("XSD"), row.xsd}});
    }
}

// The same rows as statements of a script: the texts as literals, quotes doubled.
QStringList mappingSchemaInserts(Dialect dialect)
{
    const QString unicode = dialect == Dialect::SqlServer ? QStringLiteral("N") : QString();
    auto literal = [&](QString text) {
        return unicode + QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    };
    QStringList out;
    for (const MappingSchemaRow& row : mappingSchemaRows())
        out.append(QStringLiteral("INSERT INTO shems (version, tip, xsd) VALUES (%1, %2, %3);")
                       .arg(literal(row.version), literal(row.kind), literal(row.xsd)));
    return out;
}

// A file name as the sqlite3 shell reads an argument of a dot-command: in double quotes, backslashes doubled.
QString shellArgument(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + p + QLatin1Char('"');
}

void createSqlite(const QString& path)
{
    QStringList files{path};
    for (const QString& side : sideDatabaseNames())
        files.append(SqliteConnection::sidePath(path, side));
    for (const QString& f : files) {
        if (QFileInfo::exists(f))
            throw core::Error(QStringLiteral("Файл %1 уже существует; существующая база данных не перезаписывается")
                                  .arg(QDir::toNativeSeparators(f)));
    }
    auto removeAll = [&] {
        for (const QString& f : files) {
            QFile::remove(f);
            QFile::remove(f + QStringLiteral("-wal"));
            QFile::remove(f + QStringLiteral("-shm"));
        }
    };
    try {
        for (const QString& side : sideDatabaseNames()) {
            auto c = SqliteConnection::open(SqliteConnection::sidePath(path, side), true);
            Transaction t(*c);
            runBatches(*c, schemaBatches(Dialect::Sqlite, side));
            t.commit();
        }
        auto c = SqliteConnection::open(path, true);
        Transaction t(*c);
        runBatches(*c, schemaBatches(Dialect::Sqlite));
        seedMappingSchemas(*c);
        t.commit();
    } catch (...) {
        removeAll();
        throw;
    }
}

QString createDatabaseStatement(const QString& name, const QString& collation)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]*$"));
    if (!plain.match(collation).hasMatch())
        throw core::Error(QStringLiteral("Недопустимое имя правила сортировки «%1»").arg(collation));
    QString sql = QStringLiteral("CREATE DATABASE ") + quoteSqlServerName(name);
    if (!collation.isEmpty())
        sql += QStringLiteral(" COLLATE ") + collation;
    return sql;
}

void createSqlServer(const ConnectionSettings& settings, const QString& collation)
{
    const QString name = settings.database.trimmed();
    if (name.isEmpty())
        throw core::Error(QStringLiteral("Не указано имя базы данных"));
    ConnectionSettings server = settings;
    if (server.odbc.trimmed().isEmpty())
        server.database = QStringLiteral("master");
    auto c = connect(server);
    auto exists = [&](const QString& db) {
        return c->queryNamed(QStringLiteral("database_exists"), {{QStringLiteral("NAME"), db}})
                   .value(0, 0)
                   .toInteger() != 0;
    };
    if (exists(name))
        throw core::Error(
            QStringLiteral("База данных %1 уже существует; существующая база данных не перезаписывается").arg(name));
    QStringList created;
    auto build = [&](const QString& db, const QString& part) {
        c->exec(QStringLiteral("USE master"));
        c->exec(createDatabaseStatement(db, collation), {}, 600);
        created.append(db);
        c->exec(QStringLiteral("USE ") + quoteSqlServerName(db));
        runBatches(*c, schemaBatches(Dialect::SqlServer, part));
    };
    try {
        for (const QString& side : sideDatabaseNames()) {
            // The population register may live under a name of the site's own.
            const QString db = side == QLatin1String("srz3") && !settings.srz3Database.trimmed().isEmpty()
                                   ? settings.srz3Database.trimmed()
                                   : side;
            if (!exists(db))
                build(db, side);
        }
        build(name, QString());
        seedMappingSchemas(*c);
        c->exec(QStringLiteral("USE master"));
    } catch (...) {
        // Whatever this run created goes again; the first error is the one to report.
        for (const QString& db : created) {
            try {
                c->exec(QStringLiteral("USE master"));
                c->exec(QStringLiteral("DROP DATABASE ") + quoteSqlServerName(db), {}, 600);
            } catch (const Error&) {
            }
        }
        throw;
    }
}

} // namespace

QStringList sideDatabaseNames()
{
    return SqliteConnection::sideDatabases();
}

QStringList schemaBatches(Dialect dialect, const QString& part)
{
    QStringList batches;
    for (const QString& file : scriptFiles(dialect, part))
        batches += splitAtGo(readResource(file));
    return batches;
}

QString databaseVersion(Connection& connection)
{
    // The property's name travels as a value: not every driver takes Cyrillic in a statement's text.
    const ResultSet r = connection.queryNamed(QStringLiteral("database_version"),
                                              {{QStringLiteral("NAME"), QStringLiteral("Версия")}});
    return r.isEmpty() ? QString() : r.value(0, 0).toText().trimmed();
}

QString quoteSqlServerName(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + n + QLatin1Char(']');
}

QString schemaScript(Dialect dialect, const QString& databaseName, const QString& collation)
{
    QStringList out;
    auto add = [&out](const QStringList& batches) {
        for (const QString& b : batches)
            out.append(b + QStringLiteral("\nGO"));
    };
    if (dialect == Dialect::SqlServer) {
        for (const QString& side : sideDatabaseNames()) {
            out.append(
                QStringLiteral("IF DB_ID(N'%1') IS NULL %2\nGO").arg(side, createDatabaseStatement(side, collation)));
            out.append(QStringLiteral("USE %1\nGO").arg(quoteSqlServerName(side)));
            add(schemaBatches(dialect, side));
        }
        out.append(QStringLiteral("USE master\nGO"));
        out.append(createDatabaseStatement(databaseName, collation) + QStringLiteral("\nGO"));
        out.append(QStringLiteral("USE %1\nGO").arg(quoteSqlServerName(databaseName)));
        add(schemaBatches(dialect));
        add(mappingSchemaInserts(dialect));
    } else {
        // For the sqlite3 shell: each side database is a file beside the main one, as create-database makes them.
        const QString main = databaseName.trimmed().isEmpty() ? QStringLiteral("korvalis.db") : databaseName.trimmed();
        out.append(QStringLiteral("-- Run in the sqlite3 shell: sqlite3 < this-script"));
        for (const QString& side : sideDatabaseNames()) {
            out.append(QStringLiteral("-- side database %1 (file beside the main one)").arg(side));
            out.append(QStringLiteral(".open ") + shellArgument(SqliteConnection::sidePath(main, side)));
            out.append(QStringLiteral("BEGIN;"));
            for (const QString& b : schemaBatches(dialect, side))
                out.append(b + QLatin1Char(';'));
            out.append(QStringLiteral("COMMIT;"));
        }
        out.append(QStringLiteral("-- main database"));
        out.append(QStringLiteral(".open ") + shellArgument(main));
        out.append(QStringLiteral("PRAGMA journal_mode=WAL;"));
        out.append(QStringLiteral("BEGIN;"));
        for (const QString& b : schemaBatches(dialect))
            out.append(b + QLatin1Char(';'));
        out += mappingSchemaInserts(dialect);
        out.append(QStringLiteral("COMMIT;"));
    }
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void createDatabase(const ConnectionSettings& settings, const QString& collation)
{
    if (settings.engine == Engine::Sqlite && settings.odbc.trimmed().isEmpty())
        createSqlite(settings.database);
    else
        createSqlServer(settings, collation);
}

} // namespace db
