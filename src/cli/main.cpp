#include "app/ConnectionConfig.h"
#include "core/Error.h"
#include "db/Schema.h"
#include "export/RegisterExport.h"
#include "intake/RegisterLoad.h"
#include "intake/Identification.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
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

const char* const kUsage = "Команды:\n"
                           "  create-database   создать новую базу данных (--print: вывести сценарий для администратора)\n"
                           "  export --for-mo|--for-tfoms --folder ПАПКА ID_FILES…  выгрузить реестры\n"
                           "  identify          идентифицировать застрахованных лиц всех загруженных реестров\n"
                           "  load [--identify] ФАЙЛ…  загрузить реестры по файлам персональных данных (L*.XML)\n";

// The connection: the settings file beside the program, then what the command line says.
db::ConnectionSettings connection(const QCommandLineParser& p)
{
    const QString iniPath = p.isSet(QStringLiteral("ini"))
                                ? p.value(QStringLiteral("ini"))
                                : app::settingsFilePath(QCoreApplication::applicationFilePath(), QStringLiteral("korvalis"));
    core::IniFile ini(iniPath);
    db::ConnectionSettings s = app::connectionFromSettings(ini, QCoreApplication::applicationDirPath());
    if (p.isSet(QStringLiteral("engine"))) {
        const auto e = db::engineFromName(p.value(QStringLiteral("engine")));
        if (!e)
            throw core::Error(QStringLiteral("неизвестный вид базы данных «%1»: sqlite или sqlserver")
                                  .arg(p.value(QStringLiteral("engine"))));
        s.engine = *e;
    }
    if (p.isSet(QStringLiteral("database")))
        s.database = s.engine == db::Engine::Sqlite ? QDir::current().absoluteFilePath(p.value(QStringLiteral("database")))
                                                    : p.value(QStringLiteral("database"));
    if (p.isSet(QStringLiteral("server")))
        s.server = p.value(QStringLiteral("server"));
    if (p.isSet(QStringLiteral("user"))) {
        s.user = p.value(QStringLiteral("user"));
        s.windowsSignIn = false;
    }
    if (p.isSet(QStringLiteral("password")))
        s.password = p.value(QStringLiteral("password"));
    if (p.isSet(QStringLiteral("odbc")))
        s.odbc = p.value(QStringLiteral("odbc"));
    return s;
}

QString collation(const QCommandLineParser& p)
{
    return p.isSet(QStringLiteral("collation")) ? p.value(QStringLiteral("collation")) : db::kDefaultCollation;
}

int createDatabase(const QCommandLineParser& p)
{
    const db::ConnectionSettings s = connection(p);
    if (p.isSet(QStringLiteral("print"))) {
        const db::Dialect d = s.engine == db::Engine::Sqlite ? db::Dialect::Sqlite : db::Dialect::SqlServer;
        out() << db::schemaScript(d, s.database, collation(p));
        return 0;
    }
    db::createDatabase(s, collation(p));
    out() << QStringLiteral("База данных создана: %1\n").arg(QDir::toNativeSeparators(s.database));
    return 0;
}

int identify(const QCommandLineParser& p)
{
    const auto c = db::connect(connection(p));
    const intake::Identification::Outcome r = intake::Identification(*c).run();
    if (!r.ok) {
        err() << QStringLiteral("Ошибка при идентификации\n") << r.detail << '\n';
        return 1;
    }
    out() << QStringLiteral("Готово\n")
          << QStringLiteral("Лиц: %1, групп: %2, записано номеров: %3\n").arg(r.persons).arg(r.groups).arg(r.changed);
    return 0;
}

int load(const QCommandLineParser& p, const QStringList& files)
{
    if (files.isEmpty()) {
        err() << QStringLiteral("Не указаны файлы персональных данных\n");
        return 2;
    }
    const auto c = db::connect(connection(p));
    QElapsedTimer timer;
    timer.start();
    QStringList lines;
    for (const QString& f : files)
        lines.append(QFileInfo(f).absoluteFilePath());
    core::NoProgress progress;
    intake::RegisterLoad load(*c, progress, intake::defaultErrorLogPath());
    bool failed = false;
    auto report = [&](int i) {
        out() << lines[i] << '\n';
        out().flush();
        failed = failed || intake::RegisterLoad::lookOf(lines[i]) != intake::RegisterLoad::Look::Success;
    };
    try {
        load.run(lines, report);
    } catch (const core::Error& e) {
        err() << e.message() << '\n';
        failed = true;
    }
    out() << intake::RegisterLoad::elapsedText(timer.elapsed()) << '\n';
    if (lines.join(QLatin1Char('\n')).contains(QStringLiteral("с загрузкой схемы")))
        out() << QStringLiteral("Подробности неудачной загрузки: %1\n").arg(QDir::toNativeSeparators(load.errorLogPath()));
    if (p.isSet(QStringLiteral("identify")) && identify(p) != 0)
        failed = true;
    return failed ? 1 : 0;
}

int exportRegisters(const QCommandLineParser& p, const QStringList& ids)
{
    const bool forMo = p.isSet(QStringLiteral("for-mo")), forTfoms = p.isSet(QStringLiteral("for-tfoms"));
    if (forMo == forTfoms || !p.isSet(QStringLiteral("folder")) || ids.isEmpty()) {
        err() << QStringLiteral("Укажите --for-mo или --for-tfoms, --folder и номера реестров (id_files)\n");
        return 2;
    }
    const QString folder = p.value(QStringLiteral("folder"));
    if (!QFileInfo(folder).isDir()) {
        err() << QStringLiteral("Папка не найдена: %1\n").arg(QDir::toNativeSeparators(folder));
        return 2;
    }
    const auto c = db::connect(connection(p));
    exportfiles::RegisterExport run(*c);
    const auto target = forMo ? exportfiles::ExportTarget::ForMo : exportfiles::ExportTarget::ForTfoms;
    for (const QString& id : ids) {
        bool ok = false;
        const qint64 idFiles = id.toLongLong(&ok);
        const db::ResultSet key =
            ok ? c->queryNamed(QStringLiteral("export_register_key"), {{QStringLiteral("ID"), idFiles}}) : db::ResultSet();
        if (key.isEmpty()) {
            err() << QStringLiteral("%1: реестр не найден\n").arg(id);
            return 1;
        }
        try {
            const QStringList files =
                run.exportOne(target, {idFiles, key.value(0, u"id_zglv_pers").toInteger()}, folder);
            QStringList shown;
            for (const QString& f : files)
                shown.append(QDir::toNativeSeparators(f));
            out() << id << QStringLiteral(": ") << shown.join(QStringLiteral(", ")) << '\n';
            out().flush();
        } catch (const core::Error& e) {
            err() << id << QStringLiteral(": ") << e.message() << '\n';
            return 1;
        }
    }
    out() << QStringLiteral("Выгрузка завершена\n");
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvalis-cli"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Korvalis без окон: работа с базой данных из сценариев."));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("command"), QString::fromUtf8(kUsage));
    p.addOptions({
        {QStringLiteral("engine"), QStringLiteral("вид базы данных: sqlserver или sqlite"), QStringLiteral("engine")},
        {QStringLiteral("database"), QStringLiteral("имя базы данных (для sqlite — путь к файлу)"), QStringLiteral("name")},
        {QStringLiteral("server"), QStringLiteral("сервер SQL Server"), QStringLiteral("server")},
        {QStringLiteral("user"), QStringLiteral("пользователь SQL Server"), QStringLiteral("user")},
        {QStringLiteral("password"), QStringLiteral("пароль пользователя SQL Server"), QStringLiteral("password")},
        {QStringLiteral("odbc"), QStringLiteral("строка подключения ODBC целиком"), QStringLiteral("string")},
        {QStringLiteral("ini"), QStringLiteral("файл настроек (по умолчанию korvalis.ini рядом с программой)"),
         QStringLiteral("file")},
        {QStringLiteral("print"), QStringLiteral("create-database: вывести сценарий, ничего не создавая")},
        {QStringLiteral("identify"), QStringLiteral("load: после загрузки провести идентификацию")},
        {QStringLiteral("for-mo"), QStringLiteral("export: для МО (файл реестра с результатами контроля)")},
        {QStringLiteral("for-tfoms"), QStringLiteral("export: для ТФОМС (файлы в федеральном формате)")},
        {QStringLiteral("folder"), QStringLiteral("export: папка для выгрузки"), QStringLiteral("dir")},
        {QStringLiteral("collation"),
         QStringLiteral("create-database: правило сортировки новой базы SQL Server (по умолчанию Cyrillic_General_CI_AS; "
                        "пустое — правило сервера)"),
         QStringLiteral("name")},
    });
    p.process(app);

    const QStringList args = p.positionalArguments();
    if (args.isEmpty() || (args.size() > 1 && args[0] != QLatin1String("load") && args[0] != QLatin1String("export"))) {
        err() << QString::fromUtf8(kUsage);
        return 2;
    }
    try {
        if (args[0] == QLatin1String("create-database"))
            return createDatabase(p);
        if (args[0] == QLatin1String("identify"))
            return identify(p);
        if (args[0] == QLatin1String("load"))
            return load(p, args.mid(1));
        if (args[0] == QLatin1String("export"))
            return exportRegisters(p, args.mid(1));
        err() << QStringLiteral("Неизвестная команда «%1»\n").arg(args[0]) << QString::fromUtf8(kUsage);
        return 2;
    } catch (const core::Error& e) {
        err() << e.message() << '\n';
        return 1;
    }
}
