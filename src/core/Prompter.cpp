#include "core/Prompter.h"

namespace core {

QList<FileFilter> parseFileFilter(const QString& filter)
{
    QList<FileFilter> out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out.append({parts[i], parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)});
    return out;
}

} // namespace core
