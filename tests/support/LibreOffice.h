#pragma once

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

namespace testing_support {

// LibreOffice run headless as the outside reader of the files we write. Each instance keeps a
// profile of its own, so tests running side by side do not share one.
class LibreOffice {
public:
    static QString program()
    {
        for (const char* name : {"soffice", "libreoffice"}) {
            const QString p = QStandardPaths::findExecutable(QString::fromLatin1(name));
            if (!p.isEmpty())
                return p;
        }
        return {};
    }

    // Converts every file to `target` (such as "csv:Text - txt - csv (StarCalc):44,34,76") into
    // `outDir`. Returns an empty text on success, or what went wrong.
    QString convert(const QStringList& files, const QString& target, const QString& outDir) const
    {
        const QString soffice = program();
        if (soffice.isEmpty())
            return QStringLiteral("LibreOffice (soffice) is not installed: run scripts/setup");
        QProcess p;
        QStringList args{QStringLiteral("-env:UserInstallation=") + QUrlFromPath(profile_.path()),
                         QStringLiteral("--headless"), QStringLiteral("--norestore"),
                         QStringLiteral("--convert-to"), target, QStringLiteral("--outdir"), outDir};
        args += files;
        p.start(soffice, args);
        if (!p.waitForFinished(180000))
            return QStringLiteral("soffice did not finish");
        if (p.exitCode() != 0)
            return QString::fromLocal8Bit(p.readAllStandardError());
        return {};
    }

private:
    static QString QUrlFromPath(const QString& path) { return QStringLiteral("file://") + QDir(path).absolutePath(); }
    QTemporaryDir profile_;
};

} // namespace testing_support
