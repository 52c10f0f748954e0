#include "export/RegisterExport.h"

#include "core/Error.h"
#include "core/IniFile.h"
#include "core/Prompter.h"
#include "core/TextFile.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "export/ExchangeName.h"
#include "export/FederalFiles.h"
#include "export/RegisterXml.h"

#include <QDir>

namespace exportfiles {

namespace {

// The text as built, one CR LF after it, Windows-1251.
void saveText(const QString& path, const QString& text)
{
    core::saveFile(path, core::textFileBytes(QStringList{text}));
}

QString checkedName(const QString& folder, const QString& name)
{
    if (!isPlainFileName(name))
        throw core::Error(QStringLiteral("Недопустимое имя файла «%1»").arg(name));
    return QDir(folder).filePath(name);
}

} // namespace

RegisterExport::RegisterExport(db::Connection& connection, QString ownCode, QString ownType)
    : connection_(connection)
    , ownCode_(std::move(ownCode))
    , ownType_(std::move(ownType))
    , now_([] {
        const QDateTime now = QDateTime::currentDateTime();
        return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
    })
{
}

void RegisterExport::stamp(qint64 idFiles)
{
    connection_.execNamed(QStringLiteral("export_stamp"), {{QStringLiteral("STAMP"), now_()}, {QStringLiteral("ID"), idFiles}});
}

QStringList RegisterExport::exportOne(ExportTarget target, const ExportRegister& r, const QString& folder)
{
    QStringList written;
    if (target == ExportTarget::ForMo) {
        written.append(writeRegisterXml(connection_, r.idFiles, folder));
        stamp(r.idFiles);
        return written;
    }
    const auto personal = personalFile(connection_, r.idFiles, r.idZglvPers, ownCode_, ownType_);
    if (!personal)
        throw core::Error(QStringLiteral("Для реестра %1 не получен файл персональных данных").arg(r.idFiles));
    const QString personalPath = checkedName(folder, personal->fl + QStringLiteral(".xml"));
    // The main file's name is checked before anything is written.
    const QChar kind = personal->fl1.isEmpty() ? QChar() : personal->fl1[0];
    const bool hasMain = kind == u'H' || kind == u'T' || kind == u'D';
    const QString mainPath = hasMain ? checkedName(folder, personal->fl1 + QStringLiteral(".xml")) : QString();
    const QString mainText = hasMain ? mainFile(connection_, r.idFiles, personal->fl1) : QString();
    saveText(personalPath, personal->xml);
    written.append(personalPath);
    if (hasMain) {
        saveText(mainPath, mainText);
        written.append(mainPath);
    }
    db::Transaction t(connection_);
    connection_.execNamed(QStringLiteral("export_set_nomer"),
                          {{QStringLiteral("nomer"), personal->nomer}, {QStringLiteral("id_files"), r.idFiles}});
    stamp(r.idFiles);
    t.commit();
    return written;
}

bool RegisterExport::run(ExportTarget target, const QList<ExportRegister>& selection, core::Prompter& prompter,
                         core::IniFile& ini, const std::function<void()>& started)
{
    if (selection.isEmpty()) {
        prompter.warning(QStringLiteral("Нет выделеных записей"), QStringLiteral("Внимание!"));
        return false;
    }
    const QString section = QStringLiteral("Directory"), key = QStringLiteral("ExportXML");
    const auto folder = core::chooseFolder(prompter, QStringLiteral("Папка для выгрузки реестров"),
                                           ini.readString(section, key, QStringLiteral("C:\\")));
    if (!folder)
        return false;
    try {
        ini.writeString(section, key, *folder);
        if (started)
            started();
        for (const ExportRegister& r : selection)
            exportOne(target, r, *folder);
    } catch (const db::Error& e) {
        prompter.error(e.message(), QStringLiteral("Ошибка"));
        return false;
    } catch (const core::Error& e) {
        prompter.error(e.message(), QStringLiteral("Ошибка"));
        return false;
    }
    prompter.inform(QStringLiteral("Выгрузка завершена"));
    return true;
}

} // namespace exportfiles
