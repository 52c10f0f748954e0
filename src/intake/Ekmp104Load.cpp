#include "intake/Ekmp104Load.h"

#include "core/Error.h"
#include "intake/BulkLoader.h"
#include "intake/RegisterLoad.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace intake {

void loadEkmp104(db::Connection& connection, core::Prompter& prompter, const QString& programFolder,
                 const QString& errorLogPath)
{
    const auto file = prompter.openFile(QString(), QString(), QString());
    if (!file)
        return;
    const QString schemaPath = QDir(programFolder).filePath(QStringLiteral("xsd/EKMP.xsd"));
    try {
        QFile xsd(schemaPath);
        if (!xsd.open(QIODevice::ReadOnly))
            throw core::FileError::cannotOpen(schemaPath, xsd.errorString());
        const MappingSchema schema = MappingSchema::parse(QString::fromUtf8(xsd.readAll()));
        db::Transaction t(connection);
        BulkLoader(connection, schema, {true, true, false}).load(*file);
        t.commit();
    } catch (const core::Error& e) {
        writeErrorLog(errorLogPath, *file, e.message());
        prompter.inform(QStringLiteral("Что-то пошло не так с загрузкой схемы!"));
    }
    prompter.information(QStringLiteral("ОК!"), QStringLiteral("Завершено!"));
}

} // namespace intake
