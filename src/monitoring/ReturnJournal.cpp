#include "monitoring/ReturnJournal.h"

#include "core/Error.h"
#include "core/FileName.h"
#include "core/IniFile.h"
#include "core/Prompter.h"
#include "core/TextFile.h"
#include "core/ValueText.h"
#include "db/Catalogue.h"
#include "db/Connection.h"
#include "monitoring/ReturnXml.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace monitoring {

namespace {

constexpr int kJournalTimeoutSeconds = 180;

const QString kAttention = QStringLiteral("Внимание");

QString journalName(const QString& table)
{
    // The kinds name their tables in code; a name that is not a plain identifier is a fault there.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_/]+$"));
    if (!plain.match(table).hasMatch())
        throw core::Error(QStringLiteral("Недопустимое имя таблицы журнала «%1»").arg(table));
    return QLatin1Char('[') + table + QLatin1Char(']');
}

} // namespace

ReturnJournal::ReturnJournal(db::Connection& connection, const ReturnKind& kind)
    : connection_(connection)
    , kind_(kind)
    , today_([] { return QDate::currentDate(); })
{
}

QString ReturnJournal::statement(const QString& name) const
{
    QString text = db::Catalogue::instance().text(name, connection_.dialect());
    return text.replace(QLatin1String("[JOURNAL]"), journalName(kind_.journalTable()));
}

db::ResultSet ReturnJournal::rows() const
{
    return connection_.query(statement(kind_.journalStatement()), {{QStringLiteral("LISTED"), kind_.listed()}},
                             kJournalTimeoutSeconds);
}

JournalRow ReturnJournal::rowOf(const db::ResultSet& r, int row)
{
    JournalRow j;
    // A kind's own listing may name the row number "code".
    const int id = r.columnIndex(u"ID");
    j.id = r.value(row, id >= 0 ? id : r.requireColumn(u"code")).toInteger();
    j.year = core::valueText(r.value(row, u"YEAR")).trimmed();
    j.month = core::valueText(r.value(row, u"MONTH")).trimmed();
    j.fileName = core::valueText(r.value(row, u"FILENAME")).trimmed();
    const core::Value& data = r.value(row, u"DATA");
    if (!data.isNull())
        j.data = data.toDateTime();
    return j;
}

QList<JournalRow> ReturnJournal::journal() const
{
    const db::ResultSet r = rows();
    QList<JournalRow> out;
    for (int i = 0; i < r.rowCount(); ++i)
        out.append(rowOf(r, i));
    return out;
}

std::optional<JournalRow> ReturnJournal::row(qint64 id) const
{
    const db::ResultSet r = connection_.query(statement(QStringLiteral("return_journal_row")),
                                              {{QStringLiteral("ID"), id}});
    if (r.isEmpty())
        return std::nullopt;
    JournalRow j = rowOf(r, 0);
    // Kinds that share a table see only their own files: a number of another kind's row would
    // otherwise write that kind's file with this kind's content, or delete it.
    if (!j.fileName.startsWith(kind_.prefix(), Qt::CaseInsensitive))
        return std::nullopt;
    return j;
}

JournalRow ReturnJournal::form(const QString& periodText)
{
    const auto period = Period::parse(periodText);
    if (!period)
        throw core::Error(
            QStringLiteral("Период «%1» задан неверно: нужны год и месяц в виде «ГГГГ ММ»").arg(periodText));
    const QString stem = fileStem(kind_.prefix(), *period);
    db::Transaction t(connection_);
    // The names of the stem are read under a lock that holds until the insert is committed, and
    // FILENAME is unique: two workstations never get one number.
    const db::ResultSet names = connection_.query(statement(QStringLiteral("return_journal_names")),
                                                  {{QStringLiteral("STEM"), stem + QLatin1Char('%')}},
                                                  kJournalTimeoutSeconds);
    QStringList taken;
    for (int i = 0; i < names.rowCount(); ++i)
        taken.append(core::valueText(names.value(i, 0)).trimmed());
    const auto number = freeFileNumber(taken, stem);
    if (!number)
        throw core::Error(QStringLiteral("Номера файлов %1 исчерпаны: заняты все номера с 0001 по 9999. "
                                         "Удалите ненужные записи журнала за %2 год")
                              .arg(stem, period->year));
    JournalRow row;
    row.year = period->year;
    row.month = period->month;
    row.fileName = fileName(stem, *number);
    const db::ResultSet id = connection_.query(statement(QStringLiteral("return_journal_insert")),
                                               {{QStringLiteral("YEAR"), row.year},
                                                {QStringLiteral("MONTH"), row.month},
                                                {QStringLiteral("FILENAME"), row.fileName}},
                                               kJournalTimeoutSeconds);
    if (id.isEmpty() || id.value(0, 0).isNull())
        throw core::Error(QStringLiteral("Сервер не вернул номер новой записи журнала"));
    row.id = id.value(0, 0).toInteger();
    kind_.formed(connection_, row);
    t.commit();
    return row;
}

QString ReturnJournal::exportTo(qint64 id, const QString& folder, core::Progress& progress)
{
    const auto r = row(id);
    if (!r)
        throw core::Error(QStringLiteral("Запись журнала не найдена: её удалили с другого рабочего места"));
    if (!core::isPlainFileName(r->fileName + QStringLiteral(".xml")))
        throw core::Error(QStringLiteral("Недопустимое имя файла в журнале: «%1»").arg(r->fileName));
    // A row exported before keeps the date of its first export.
    const QDate date = r->exported() ? r->data.date() : today_();
    const QString exportDate = date.toString(QStringLiteral("yyyy-MM-dd"));
    const QByteArray bytes = kind_.document(connection_, *r, exportDate, progress);
    if (progress.cancelled())
        return {};
    const QString path = writeReturnFile(folder, r->fileName + QStringLiteral(".xml"), bytes);
    const qint64 stamped = connection_.exec(statement(QStringLiteral("return_journal_stamp")),
                                            {{QStringLiteral("DATA"), exportDate}, {QStringLiteral("ID"), id}},
                                            kJournalTimeoutSeconds);
    if (stamped == 0) {
        // The row went while its file was written: no file stays for a row that is not there.
        QFile::remove(path);
        throw core::Error(QStringLiteral("Запись журнала удалена с другого рабочего места; файл не сохранён"));
    }
    return path;
}

bool ReturnJournal::remove(qint64 id)
{
    if (!row(id))
        return false;
    db::Transaction t(connection_);
    const qint64 n = connection_.exec(statement(QStringLiteral("return_journal_delete")), {{QStringLiteral("ID"), id}},
                                      kJournalTimeoutSeconds);
    if (n == 0)
        return false;
    kind_.deleted(connection_, id);
    t.commit();
    return true;
}

bool ReturnJournal::formCommand(const QString& periodText, core::Prompter& prompter)
{
    if (periodText.trimmed().isEmpty())
        return false;
    form(periodText);
    prompter.inform(QStringLiteral("Завершено"));
    return true;
}

bool ReturnJournal::exportCommand(qint64 id, core::Prompter& prompter, core::IniFile& ini, core::Progress& progress)
{
    const auto folder = chooseExportFolder(prompter, ini);
    if (!folder)
        return false;
    if (exportTo(id, *folder, progress).isEmpty())
        return false;
    prompter.inform(QStringLiteral("Завершено"));
    return true;
}

bool ReturnJournal::deleteCommand(qint64 id, core::Prompter& prompter)
{
    const auto r = row(id);
    if (!r) {
        prompter.warning(QStringLiteral("Запись журнала не найдена: её удалили с другого рабочего места"), kAttention);
        return true;
    }
    if (r->exported()) {
        prompter.warning(QStringLiteral("По файлу проводилась выгрузка! Удаление невозможно!"), kAttention);
        return false;
    }
    if (!prompter.confirm(QStringLiteral("Вы действительно хотите удалить файл?"), kAttention,
                          core::Prompter::Icon::Warning))
        return false;
    // Exported meanwhile from another workstation: the delete matches no row and is refused.
    if (!remove(id)) {
        const auto again = row(id);
        prompter.warning(again ? QStringLiteral("По файлу проводилась выгрузка! Удаление невозможно!")
                               : QStringLiteral("Запись журнала не найдена: её удалили с другого рабочего места"),
                         kAttention);
        return true;
    }
    prompter.inform(QStringLiteral("Запись удалена"));
    return true;
}

std::optional<QString> chooseExportFolder(core::Prompter& prompter, core::IniFile& ini)
{
    const QString section = QStringLiteral("Directory"), key = QStringLiteral("ExportXML");
    const auto folder = core::chooseFolder(prompter, QStringLiteral("Папка для выгрузки реестров"),
                                           ini.readString(section, key, QStringLiteral("C:\\")));
    if (folder)
        ini.writeString(section, key, *folder);
    return folder;
}

QString writeReturnFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    if (!core::isPlainFileName(name))
        throw core::Error(QStringLiteral("Недопустимое имя файла: «%1»").arg(name));
    if (!QDir(folder).exists())
        throw core::FileError(folder, QStringLiteral("Папка не найдена: %1").arg(QDir::toNativeSeparators(folder)));
    const QString path = QDir(folder).filePath(name);
    core::saveFile(path, bytes);
    return path;
}

} // namespace monitoring
