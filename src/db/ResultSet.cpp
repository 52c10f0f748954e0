#include "db/ResultSet.h"

#include "db/Error.h"

namespace db {

int ResultSet::columnIndex(QStringView name) const
{
    for (int i = 0; i < columns_.size(); ++i) {
        if (QStringView(columns_[i].name).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int ResultSet::requireColumn(QStringView name) const
{
    const int i = columnIndex(name);
    if (i < 0)
        throw Error(Error::Kind::General, QStringLiteral("в результате запроса нет поля %1").arg(name));
    return i;
}

} // namespace db
