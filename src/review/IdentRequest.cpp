#include "review/IdentRequest.h"

#include "core/Cp1251.h"
#include "core/Cp866.h"
#include "core/DbfReader.h"
#include "core/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <shapefil.h>

namespace review {

namespace {

struct Column {
    const char* name;
    const char* own;     // the patient's column of the case query
    const char* newborn; // the representative's, for a newborn; nullptr: the same for both
    char type;
    int width;
};

// The request's columns, in the order and widths of our template.
const Column kColumns[] = {
    {"RECID", "sluch_ID_SLUCH", nullptr, 'N', 15}, {"FAM", "pers_FAM", "pers_FAM_P", 'C', 40},
    {"IM", "pers_IM", "pers_IM_P", 'C', 40},       {"OT", "pers_OT", "pers_OT_P", 'C', 40},
    {"W", "pers_W", "pers_W_P", 'N', 1},           {"DR", "pers_DR", "pers_DR_P", 'D', 8},
    {"DOCTP", "pers_DOCTYPE", nullptr, 'C', 2},    {"DOCS", "pers_DOCSER", nullptr, 'C', 20},
    {"DOCN", "pers_DOCNUM", nullptr, 'C', 20},     {"OPDOC", "Pacient_VPOLIS", nullptr, 'N', 1},
    {"SPOL", "Pacient_SPOLIS", nullptr, 'C', 20},  {"NPOL", "Pacient_NPOLIS", nullptr, 'C', 20},
    {"SS", "pers_SNILS", nullptr, 'C', 14},        {"MR", "pers_MR", nullptr, 'C', 100},
    {"ADDR", "pers_ADDRESS", nullptr, 'C', 254},   {"OKATO", "pacient_SMO_OK", nullptr, 'C', 5},
    {"DIN", "sluch_DATE_1", nullptr, 'D', 8},      {"DOUT", "sluch_DATE_2", nullptr, 'D', 8},
};

thread_local QString shapelibMessage;
void keepMessage(const char* message)
{
    shapelibMessage = QString::fromLocal8Bit(message);
}

struct Table {
    DBFHandle dbf = nullptr;
    ~Table() { close(); }
    void close()
    {
        if (dbf)
            DBFClose(dbf);
        dbf = nullptr;
    }
};

DBFHandle create(const QString& path, int codePage)
{
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.Error = &keepMessage;
    shapelibMessage.clear();
    // The language byte: 0x65 DOS Cyrillic, 0x57 Windows Cyrillic.
    const char* language = codePage == 1251 ? "LDID/87" : "LDID/101";
    DBFHandle h = DBFCreateLL(QFile::encodeName(path).constData(), language, &hooks);
    if (!h)
        throw core::FileError::cannotWrite(path, shapelibMessage);
    return h;
}

void addField(DBFHandle h, const QString& path, const core::DbfReader::Field& f)
{
    if (f.type != 'C' && f.type != 'N' && f.type != 'F' && f.type != 'D' && f.type != 'L')
        throw core::Error(QStringLiteral("Поле %1 шаблона \"%2\" имеет тип «%3», который не поддерживается")
                              .arg(f.name, QDir::toNativeSeparators(path), QChar::fromLatin1(f.type)));
    if (DBFAddNativeFieldType(h, f.name.toLatin1().constData(), f.type, f.width, f.decimals) < 0)
        throw core::FileError::cannotWrite(path, shapelibMessage);
}

QDate dateOf(const core::Value& v)
{
    if (v.type() == core::Value::Type::DateTime)
        return v.toDateTime().date();
    return core::parseDateTime(v.toText().trimmed()).date();
}

// The bytes of one value in the field's form; `cut` is set when a text was longer than the field.
QByteArray fieldBytes(const core::Value& v, const core::DbfReader::Field& f, int codePage, bool& cut, qint64 caseId)
{
    cut = false;
    if (v.isNull())
        return {};
    const auto refuse = [&](const QString& why) {
        return core::Error(
            QStringLiteral("Случай %1: значение «%2» поля %3 %4").arg(caseId).arg(v.toText(), f.name, why));
    };
    switch (f.type) {
    case 'D': {
        const QDate d = dateOf(v);
        if (!d.isValid())
            throw refuse(QStringLiteral("не является датой"));
        return QByteArray::number(d.year() * 10000 + d.month() * 100 + d.day()).rightJustified(8, '0');
    }
    case 'N':
    case 'F': {
        if (v.type() == core::Value::Type::Integer && f.decimals == 0) {
            QByteArray digits = QByteArray::number(v.toInteger());
            if (digits.size() > f.width)
                throw refuse(QStringLiteral("не помещается в поле шириной %1").arg(f.width));
            return digits.rightJustified(f.width, ' ');
        }
        const std::optional<core::Decimal> d = v.type() == core::Value::Type::Text
                                                   ? core::Decimal::parse(v.toText().trimmed())
                                                   : std::optional(v.toDecimal());
        const std::optional<core::Decimal> r = d ? d->rescaled(f.decimals) : std::nullopt;
        if (!r)
            throw refuse(QStringLiteral("не является числом"));
        QByteArray text = r->toString().toLatin1();
        if (text.size() > f.width)
            throw refuse(QStringLiteral("не помещается в поле шириной %1").arg(f.width));
        return text.rightJustified(f.width, ' ');
    }
    case 'L': {
        const QString t = v.toText().trimmed().toUpper();
        return t == u"1" || t == u"T" || t == u"Y" || t == u"TRUE" ? QByteArray("T") : QByteArray("F");
    }
    default: {
        // Single-byte code pages: cutting the bytes cuts between characters.
        QString text = v.type() == core::Value::Type::DateTime
                           ? v.toDateTime().date().toString(QStringLiteral("dd.MM.yyyy"))
                           : v.toText();
        if (text.contains(QChar(0)))
            text.replace(QChar(0), QLatin1Char(' '));
        QByteArray bytes = codePage == 1251 ? core::encodeCp1251(text, core::Unmappable::QuestionMark)
                                            : core::encodeCp866(text);
        if (bytes.size() > f.width) {
            cut = true;
            bytes.truncate(f.width);
        }
        return bytes;
    }
    }
}

void replaceFile(const QString& from, const QString& to)
{
    if (QFile::exists(to) && !QFile::remove(to))
        throw core::FileError::cannotWrite(to, QStringLiteral("файл занят другой программой"));
    if (!QFile::rename(from, to))
        throw core::FileError::cannotWrite(to, QStringLiteral("не удалось переименовать временный файл"));
}

QString temporaryName(const QString& folder, const QString& finalName)
{
    return QDir(folder).filePath(QStringLiteral("~%1.%2.dbf")
                                     .arg(QFileInfo(finalName).completeBaseName())
                                     .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
}

// The template's fields, and which request column each takes (-1: a field of its own, left empty).
struct Layout {
    QList<core::DbfReader::Field> fields;
    QList<int> source;
};

Layout readLayout(const QString& templatePath)
{
    Layout layout;
    try {
        layout.fields = core::DbfReader(templatePath).fields();
    } catch (const core::Error&) {
        throw core::Error(IdentRequest::cannotOpen());
    }
    QStringList missing;
    for (const Column& c : kColumns) {
        bool found = false;
        for (const auto& f : layout.fields)
            found = found || f.name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0;
        if (!found)
            missing.append(QString::fromLatin1(c.name));
    }
    if (!missing.isEmpty())
        throw core::Error(IdentRequest::cannotOpen() +
                          QStringLiteral("\nВ шаблоне \"%1\" нет полей: %2")
                              .arg(QDir::toNativeSeparators(templatePath), missing.join(QStringLiteral(", "))));
    for (const auto& f : layout.fields) {
        int index = -1;
        for (int i = 0; i < int(std::size(kColumns)); ++i)
            if (f.name.compare(QLatin1String(kColumns[i].name), Qt::CaseInsensitive) == 0)
                index = i;
        layout.source.append(index);
    }
    return layout;
}

// Appends the records of the cases to an open table; counts the values cut to their field.
class RecordWriter {
public:
    RecordWriter(DBFHandle dbf, const Layout& layout, int codePage, const QString& path)
        : dbf_(dbf)
        , layout_(layout)
        , codePage_(codePage)
        , path_(path)
        , own_(layout.fields.size(), -1)
        , newborn_(layout.fields.size(), -1)
        , cuts_(layout.fields.size(), 0)
    {
    }

    void write(int record, const CaseRow& row)
    {
        if (&row.result() != indexed_)
            index(row.result());
        const bool newborn = valueAt(row, novor_).toText() != u"0";
        const qint64 caseId = valueAt(row, id_).toInteger();
        for (int i = 0; i < layout_.fields.size(); ++i) {
            QByteArray bytes;
            if (layout_.source[i] >= 0) {
                bool cut = false;
                bytes = fieldBytes(valueAt(row, newborn ? newborn_[i] : own_[i]), layout_.fields[i], codePage_, cut,
                                   caseId);
                cuts_[i] += cut ? 1 : 0;
            }
            if (!DBFWriteAttributeDirectly(dbf_, record, i, bytes.data()))
                throw core::FileError::cannotWrite(path_, shapelibMessage);
        }
    }

    QStringList cut() const
    {
        QStringList out;
        for (int i = 0; i < layout_.fields.size(); ++i)
            if (cuts_[i] > 0)
                out.append(QStringLiteral("%1 (%2)").arg(layout_.fields[i].name).arg(cuts_[i]));
        return out;
    }

private:
    // Columns of the case query by field, looked up once per result set (names compare without case).
    void index(const db::ResultSet& set)
    {
        indexed_ = &set;
        novor_ = set.columnIndex(u"Pacient_NOVOR");
        id_ = set.columnIndex(u"sluch_ID_SLUCH");
        for (int i = 0; i < layout_.fields.size(); ++i) {
            if (layout_.source[i] < 0)
                continue;
            const Column& c = kColumns[layout_.source[i]];
            own_[i] = set.columnIndex(QString::fromLatin1(c.own));
            newborn_[i] = set.columnIndex(QString::fromLatin1(c.newborn ? c.newborn : c.own));
        }
    }
    static core::Value valueAt(const CaseRow& row, int column)
    {
        return column < 0 ? core::Value() : row.result().cell(row.row(), column);
    }

    DBFHandle dbf_;
    const Layout& layout_;
    int codePage_;
    QString path_;
    const db::ResultSet* indexed_ = nullptr;
    int novor_ = -1, id_ = -1;
    QList<int> own_, newborn_, cuts_;
};

} // namespace

QString IdentRequest::templatePath(const QString& programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("dbf/EmptyFIO.dbf"));
}

int IdentRequest::codePage(const core::IniFile& ini)
{
    return ini.readString(QStringLiteral("Identy"), QStringLiteral("CodePage")).trimmed() == u"1251" ? 1251 : 866;
}

QString IdentRequest::fileName(const QDateTime& now)
{
    return QStringLiteral("IT79_") + now.toString(QStringLiteral("yyyyMMdd_HHmm")) + QStringLiteral(".dbf");
}

QString IdentRequest::doneMessage(const Result& result)
{
    QString text = QStringLiteral("Экспорт сведений на идентификацию успешно завершен в файл:") +
                   QStringLiteral("\n\r") + QDir::toNativeSeparators(result.path);
    if (!result.cut.isEmpty())
        text += QStringLiteral("\n\nЗначения, длиннее поля файла, обрезаны: ") + result.cut.join(QStringLiteral(", "));
    return text;
}

void IdentRequest::writeEmptyTemplate(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString temporary = temporaryName(QFileInfo(path).absolutePath(), QFileInfo(path).fileName());
    auto cleanup = qScopeGuard([&] { QFile::remove(temporary); });
    {
        Table t;
        t.dbf = create(temporary, 866);
        for (const Column& c : kColumns)
            addField(t.dbf, temporary, {QString::fromLatin1(c.name), c.type, c.width, 0, 0});
    }
    replaceFile(temporary, path);
    cleanup.dismiss();
}

std::optional<IdentRequest::Result> IdentRequest::write(const QList<CaseRow>& rows, const QString& folder,
                                                        const Options& options, core::Progress& progress)
{
    const Layout layout = readLayout(options.templatePath);
    if (!QFileInfo(folder).isDir())
        throw core::FileError::cannotWrite(QDir(folder).filePath(fileName(options.now)),
                                           QStringLiteral("папка не найдена"));
    const QString finalPath = QDir(folder).absoluteFilePath(fileName(options.now));
    const QString temporary = temporaryName(folder, fileName(options.now));
    auto cleanup = qScopeGuard([&] { QFile::remove(temporary); });
    Table t;
    t.dbf = create(temporary, options.codePage);
    for (const auto& f : layout.fields)
        addField(t.dbf, temporary, f);

    RecordWriter writer(t.dbf, layout, options.codePage, temporary);
    progress.begin(QStringLiteral("Выгрузка на идентификацию"), rows.size());
    auto ended = qScopeGuard([&] { progress.end(); });
    for (int r = 0; r < rows.size(); ++r) {
        if (r % 1000 == 0) {
            if (progress.cancelled())
                return std::nullopt;
            progress.advance(r);
        }
        writer.write(r, rows[r]);
    }
    t.close();
    // The header must count every record written.
    if (core::DbfReader(temporary).recordCount() != rows.size())
        throw core::FileError::cannotWrite(temporary, QStringLiteral("записаны не все записи"));
    replaceFile(temporary, finalPath);
    cleanup.dismiss();
    return Result{finalPath, int(rows.size()), writer.cut()};
}

std::optional<QString> chooseRequestFolder(core::IniFile& ini, core::Prompter& prompter)
{
    const QString section = QStringLiteral("Directory"), key = QStringLiteral("identy");
    const std::optional<QString> folder = core::chooseFolder(prompter, IdentRequest::folderTitle(),
                                                             ini.readString(section, key));
    if (folder)
        ini.writeString(section, key, *folder);
    return folder;
}

bool sendIdentRequest(const QList<CaseRow>& rows, const QString& folder, const core::IniFile& ini,
                      const QString& programFolder, core::Prompter& prompter, core::Progress& progress)
{
    IdentRequest::Options options;
    options.templatePath = IdentRequest::templatePath(programFolder);
    options.codePage = IdentRequest::codePage(ini);
    const std::optional<IdentRequest::Result> result = IdentRequest::write(rows, folder, options, progress);
    if (!result)
        return false;
    prompter.information(IdentRequest::doneMessage(*result), IdentRequest::title());
    return true;
}

bool runIdentRequest(const QList<CaseRow>& rows, core::IniFile& ini, const QString& programFolder,
                     core::Prompter& prompter, core::Progress& progress)
{
    const std::optional<QString> folder = chooseRequestFolder(ini, prompter);
    return folder && sendIdentRequest(rows, *folder, ini, programFolder, prompter, progress);
}

} // namespace review
