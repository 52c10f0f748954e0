#include "review/Acts.h"

#include "core/Error.h"
#include "core/Fingerprint.h"
#include "core/OfficeConverter.h"
#include "core/TextFile.h"
#include "core/ValueText.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace review {

namespace {

const QString kActs = QStringLiteral("Acts");
const QString kDirectory = QStringLiteral("Directory");

const ActKindInfo kKinds[] = {
    {ActKind::Act, "act", "Act", "N6", QStringLiteral("Акт")},
    {ActKind::QualityExpertise, "exp", "ActExp", "N10", QStringLiteral("Акт  экспертизы качества")},
    {ActKind::Conclusion, "reexp", "ActReExp", "N11", QStringLiteral("Экспертное заключение")},
};

const char* const kExtensions[] = {"docx", "dotx", "odt", "ott", "dot"};
constexpr int kHistoryLeftOut = 36;

QString joined(std::initializer_list<QString> parts)
{
    QString out;
    for (const QString& p : parts)
        out += p;
    return out;
}

qint64 kopecks(const core::Value& v)
{
    if (v.isNull())
        return 0;
    const auto d = v.toDecimal().rescaled(2);
    return d ? d->unscaled() : 0;
}

// The history number of the two expertise documents: one of exactly 36 characters is left out.
QString expertiseHistory(const CaseRow& row)
{
    const QString h = row.text(u"sluch_NHISTORY");
    return h.size() == kHistoryLeftOut ? QString() : h;
}

bool outpatient(const CaseRow& row)
{
    const QString uslOk = row.text(u"Z_SL_USL_OK").trimmed();
    return uslOk == u"3" || uslOk == u"4";
}

// Series, number, surname and initials; a missing name keeps its full stop and blank.
QString policyAndInitials(const CaseRow& row)
{
    return joined({row.text(u"pacient_SPOLIS"), QStringLiteral(" "), row.text(u"pacient_NPOLIS"), QStringLiteral(" "),
                   row.text(u"pers_FAM"), QStringLiteral(" "), row.text(u"pers_IM").left(1), QStringLiteral(". "),
                   row.text(u"pers_OT").left(1), QStringLiteral(".")});
}

using R = core::DocumentTemplate::Replacement;

QList<R> actValues(const CaseRow& row, const QString& organisation, QDate today)
{
    const core::Value dschet = row.value(u"files_DSCHET");
    const QString dschetText = dschet.isNull() ? QString()
                                               : dschet.toDateTime().date().toString(QStringLiteral("dd.MM.yyyy"));
    return {{QStringLiteral("<COD>"), organisation},
            {QStringLiteral("<DATE>"), longRussianDate(today)},
            {QStringLiteral("<LPU>"), row.text(u"NAM_MOK")},
            {QStringLiteral("<NSCHET>"), row.text(u"files_NSCHET") + QLatin1Char(' ') + dschetText},
            {QStringLiteral("<NPOLIS>"), policyAndInitials(row)},
            {QStringLiteral("<NHISTORY>"), row.text(u"sluch_NHISTORY")},
            {QStringLiteral("<DS1>"), row.text(u"sluch_DS1")},
            {QStringLiteral("<DS2>"), row.text(u"sluch_DS2")},
            {QStringLiteral("<DATE_1>"), row.text(u"sluch_DATE_1")},
            {QStringLiteral("<DATE_2>"), row.text(u"sluch_DATE_2")},
            {QStringLiteral("<SUMV>"), row.text(u"sluch_sum_m")},
            {QStringLiteral("<KD>"), row.text(u"sluch_KD")},
            {QStringLiteral("<SS_DOC>"), row.text(u"sluch_IDDOKT")},
            {QStringLiteral("<FIO>"), row.text(u"ruk")}};
}

QList<R> expertiseValues(const CaseRow& row)
{
    const QString doctor = row.text(u"sluch_IDDOKT");
    return {
        {QStringLiteral("<LPU>"), row.text(u"NAM_MOK")},
        {QStringLiteral("<ENP>"), policyAndInitials(row)},
        {QStringLiteral("<NHISTORY>"), expertiseHistory(row)},
        {QStringLiteral("<USL>"), outpatient(row) ? QStringLiteral("амбулаторного") : QStringLiteral("стационарного")},
        {QStringLiteral("<DS1>"), row.text(u"sluch_DS1")},
        {QStringLiteral("<DATE_1>"), row.text(u"sluch_DATE_1")},
        {QStringLiteral("<DATE_2>"), row.text(u"sluch_DATE_2")},
        {QStringLiteral("<SUMV>"), row.text(u"Z_SL_SUMV")},
        // The placeholder is "<SNILS" here; templates write it whole, and its ">" must not stay behind.
        {QStringLiteral("<SNILS>"), doctor},
        {QStringLiteral("<SNILS"), doctor},
        {QStringLiteral("<FIO>"), row.text(u"ruk")}};
}

QList<R> conclusionValues(const CaseRow& row)
{
    const core::Decimal paid(kopecks(row.value(u"sluch_SUM_m")) - kopecks(row.value(u"SANK_OUT")), 2);
    return {
        {QStringLiteral("<LPU>"), row.text(u"NAM_MOK")},
        {QStringLiteral("<ENP>"), row.text(u"pacient_SPOLIS") + QLatin1Char(' ') + row.text(u"pacient_NPOLIS")},
        {QStringLiteral("<NHISTORY>"), expertiseHistory(row)},
        {QStringLiteral("<USL>"), outpatient(row) ? QStringLiteral("амбулаторное") : QStringLiteral("стационарное")},
        {QStringLiteral("<DS1>"),
         joined({QStringLiteral("("), row.text(u"sluch_DS1"), QStringLiteral(") "), row.text(u"sluch_DS1_n")})},
        {QStringLiteral("<DATE_1>"), row.text(u"sluch_DATE_1")},
        {QStringLiteral("<DATE_2>"), row.text(u"sluch_DATE_2")},
        {QStringLiteral("<SUMP>"), core::valueText(paid.normalized())},
        {QStringLiteral("<SNILS>"), row.text(u"sluch_IDDOKT")},
        {QStringLiteral("<FIO>"), joined({row.text(u"pers_FAM"), QStringLiteral(" "), row.text(u"pers_IM"),
                                          QStringLiteral(" "), row.text(u"pers_OT")})},
        {QStringLiteral("<W>"),
         row.text(u"pers_W").trimmed() == u"1" ? QStringLiteral("Мужской") : QStringLiteral("Женский")},
        {QStringLiteral("<ADDRESS>"), row.text(u"pers_ADDRESS")},
        {QStringLiteral("<DR>"), row.text(u"pers_DR")},
        {QStringLiteral("<NSCHET>"), row.text(u"files_NSCHET")},
        {QStringLiteral("<DSCHET>"), row.text(u"files_DSCHET")},
        {QStringLiteral("<SUMMAV>"), row.text(u"files_SUMMAV")},
        {QStringLiteral("<FOR_POM>"), row.text(u"z_sl_FOR_POM_n")},
        {QStringLiteral("<PRVS>"), row.text(u"z_sl_PRVS_n")},
        {QStringLiteral("<ISHOD>"), row.text(u"z_sl_RSLT_n")}};
}

QString fileIn(const QString& folder, const QString& base)
{
    if (folder.isEmpty())
        return {};
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Readable);
    for (const char* ext : kExtensions) {
        const QString wanted = base + QLatin1Char('.') + QLatin1String(ext);
        for (const QString& n : names)
            if (n.compare(wanted, Qt::CaseInsensitive) == 0)
                return dir.filePath(n);
    }
    return {};
}

} // namespace

const ActKindInfo& actKindInfo(ActKind kind)
{
    return kKinds[int(kind)];
}

std::optional<ActKind> actKindFromVerb(QStringView verb)
{
    for (const ActKindInfo& k : kKinds)
        if (verb == QLatin1String(k.verb))
            return k.kind;
    return std::nullopt;
}

core::Value CaseRow::value(QStringView field) const
{
    const int column = result_->columnIndex(field);
    return column < 0 ? core::Value() : result_->cell(row_, column);
}

QString CaseRow::text(QStringView field) const
{
    const core::Value v = value(field);
    if (v.type() == core::Value::Type::Text) {
        // A date the engine hands back as text shows as the date it is.
        const QString t = v.toText();
        if (t.size() >= 10 && t[4] == QLatin1Char('-') && t[7] == QLatin1Char('-')) {
            const QDateTime dt = core::parseDateTime(t);
            if (dt.isValid())
                return core::valueText(dt);
        }
        return t;
    }
    if (v.type() == core::Value::Type::Decimal)
        return core::valueText(v.toDecimal().normalized());
    return core::valueText(v);
}

db::ResultSet casesById(db::Connection& connection, const QList<qint64>& ids)
{
    db::ResultSet all;
    for (const qint64 id : ids) {
        const db::ResultSet one = connection.queryNamed(QStringLiteral("acts_case"), {{QStringLiteral("ID"), id}});
        if (one.isEmpty())
            throw core::Error(QStringLiteral("Случай %1 не найден").arg(id));
        if (!all.hasColumns())
            all = db::ResultSet(one.columns());
        all.appendRow(one.row(0));
    }
    return all;
}

QList<CaseRow> rowsOf(const db::ResultSet& result)
{
    QList<CaseRow> rows;
    rows.reserve(result.rowCount());
    for (int i = 0; i < result.rowCount(); ++i)
        rows.append(CaseRow(result, i));
    return rows;
}

QString longRussianDate(QDate date)
{
    static const char16_t* const months[] = {u"января", u"февраля", u"марта",    u"апреля",  u"мая",    u"июня",
                                             u"июля",   u"августа", u"сентября", u"октября", u"ноября", u"декабря"};
    if (!date.isValid())
        return {};
    return QStringLiteral("%1 %2 %3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(QString::fromUtf16(months[date.month() - 1]))
        .arg(date.year());
}

QString organisationName(const QString& ownCode, const core::IniFile& ini)
{
    const QString code = ownCode.trimmed();
    if (code == u"79")
        return QStringLiteral("Территориальный фонд обязательного медицинского страхования");
    if (code == u"99002" || code == u"99003" || code == u"99004")
        return ini.readString(kActs, QStringLiteral("Name") + code);
    return {};
}

QList<core::DocumentTemplate::Replacement> actReplacements(ActKind kind, const CaseRow& row,
                                                           const QString& organisation, QDate today)
{
    switch (kind) {
    case ActKind::Act: return actValues(row, organisation, today);
    case ActKind::QualityExpertise: return expertiseValues(row);
    case ActKind::Conclusion: return conclusionValues(row);
    }
    return {};
}

TemplateFolders TemplateFolders::standard(const QString& programFolder, const core::IniFile& ini)
{
    return {programFolder, QDir::currentPath(), ini.readString(kDirectory, QStringLiteral("Templates")).trimmed(),
            QDir(programFolder).filePath(QStringLiteral("templates"))};
}

QString findActTemplate(ActKind kind, const TemplateFolders& folders)
{
    const QString base = QString::fromLatin1(actKindInfo(kind).name);
    const QString own = kind == ActKind::Act ? folders.program : folders.working;
    for (const QString& folder : {own, folders.settings, folders.installed}) {
        const QString found = fileIn(folder, base);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QString ActsCommand::noTemplateMessage(ActKind kind, const TemplateFolders& folders)
{
    const QString own = kind == ActKind::Act ? folders.program : folders.working;
    QStringList where;
    for (const QString& f : {own, folders.settings, folders.installed})
        if (!f.isEmpty())
            where.append(QDir::toNativeSeparators(f));
    return QStringLiteral("Не найден шаблон %1 (.docx, .dotx, .odt, .ott или .dot) в папках: %2")
        .arg(QString::fromLatin1(actKindInfo(kind).name), where.join(QStringLiteral("; ")));
}

QString ActsCommand::defaultOutputFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(QStringLiteral("Korvalis/Акты"));
}

QString ActsCommand::usableTemplate(const QString& found) const
{
    if (!found.endsWith(QLatin1String(".dot"), Qt::CaseInsensitive))
        return found;
    // The old binary template is converted once; the copy is named by its fingerprint, so an
    // edited template is converted again.
    const QString cache = QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
                              .filePath(QStringLiteral("templates"));
    const QString converted = QDir(cache).filePath(
        QStringLiteral("%1-%2.docx").arg(QFileInfo(found).completeBaseName(), core::fileFingerprint(found).left(12)));
    if (QFileInfo::exists(converted))
        return converted;
    const core::OfficeConverter office(ini_.readString(kActs, QStringLiteral("LibreOffice")));
    if (!office.available())
        throw core::Error(
            core::OfficeConverter::missingMessage(
                QStringLiteral("Шаблон \"%1\" записан в старом формате Word (.dot). Для его преобразования")
                    .arg(QDir::toNativeSeparators(found))) +
            QStringLiteral(" Можно также сохранить шаблон в формате .docx или .odt."));
    QTemporaryDir work;
    office.convert({found}, QStringLiteral("docx"), work.path());
    QDir().mkpath(cache);
    const QString made = QDir(work.path()).filePath(QFileInfo(found).completeBaseName() + QStringLiteral(".docx"));
    QFile in(made);
    if (!in.open(QIODevice::ReadOnly))
        throw core::FileError::cannotRead(made, in.errorString());
    core::saveFile(converted, in.readAll());
    return converted;
}

QStringList ActsCommand::run(ActKind kind, const QList<CaseRow>& rows, const Options& options)
{
    const ActKindInfo& info = actKindInfo(kind);
    const TemplateFolders folders = TemplateFolders::standard(options.programFolder, ini_);
    const QString found = findActTemplate(kind, folders);
    if (found.isEmpty())
        throw core::Error(noTemplateMessage(kind, folders));
    const core::DocumentTemplate document(usableTemplate(found));

    QString folder = options.outputFolder;
    if (folder.isEmpty())
        folder = ini_.readString(kDirectory, QStringLiteral("Acts")).trimmed();
    if (folder.isEmpty())
        folder = defaultOutputFolder();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        throw core::FileError::cannotWrite(folder, QStringLiteral("не удалось создать папку для документов"));
    const core::OfficeConverter office(ini_.readString(kActs, QStringLiteral("LibreOffice")));
    if (options.pdf && !office.available())
        throw core::Error(core::OfficeConverter::missingMessage(QStringLiteral("Для вывода в PDF")));

    const QString organisation = organisationName(options.ownCode, ini_);
    const QString stamp = options.now.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QStringList written;
    progress_.begin(info.title, rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (progress_.cancelled())
            break;
        const qint64 caseId = rows[i].value(u"SLUCH_ID_SLUCH").toInteger();
        const QString name = QStringLiteral("%1_%2_%3.%4")
                                 .arg(QString::fromLatin1(info.name), QString::number(caseId), stamp,
                                      document.documentExtension());
        const QString path = QDir(folder).absoluteFilePath(name);
        core::saveFile(path, document.fill(actReplacements(kind, rows[i], organisation, options.now.date())));
        written.append(path);
        if (options.written)
            options.written(path);
        progress_.advance(i + 1);
    }
    progress_.end();
    if (options.pdf && !written.isEmpty()) {
        office.convert(written, QStringLiteral("pdf"), folder);
        const QStringList documents = written;
        for (const QString& d : documents)
            written.append(QDir(folder).filePath(QFileInfo(d).completeBaseName() + QStringLiteral(".pdf")));
    }
    return written;
}

} // namespace review
