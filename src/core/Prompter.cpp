#include "core/Prompter.h"

#include <QDir>

namespace core {

QList<FileFilter> parseFileFilter(const QString& filter)
{
    QList<FileFilter> out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out.append({parts[i], parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)});
    return out;
}

std::optional<QString> chooseFolder(Prompter& prompter, const QString& title, const QString& remembered)
{
    const bool exists = !remembered.isEmpty() && QDir(remembered).exists();
    return prompter.chooseFolder(title, exists ? remembered : QString());
}

} // namespace core
