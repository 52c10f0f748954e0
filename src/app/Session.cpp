#include "app/Session.h"

#include "core/Error.h"
#include "core/ValueText.h"

namespace app {

Session::Session(QString settingsPath, QString programFolder)
    : mainDir(core::withTrailingSeparator(std::move(programFolder)))
    , ini_(std::move(settingsPath))
{
}

db::Connection& Session::connection()
{
    if (!connection_)
        throw core::Error(QStringLiteral("Нет соединения с базой данных"));
    return *connection_;
}

bool Session::mtrSwitchedOn() const
{
    return ini_.readString(QStringLiteral("OPTIONS"), QStringLiteral("MTR"), QStringLiteral("0")) == QLatin1String("1");
}

bool Session::interTerritorial() const
{
    return cod == QLatin1String("79") && mtrSwitchedOn();
}

QStringList interTerritorialMenuItems()
{
    // ответ идентификации, Загрузка справочника СМО, Форма 2, Мониторинг №15, Приказ №23, СМП,
    // Диспансеризация, Госпитализации по 4694/30/и, EKMP_IN_104, Приказ 104
    return {QStringLiteral("N19"),  QStringLiteral("N20"), QStringLiteral("N24"), QStringLiteral("N151"),
            QStringLiteral("N231"), QStringLiteral("N26"), QStringLiteral("N27"), QStringLiteral("N28"),
            QStringLiteral("N32"),  QStringLiteral("N1041")};
}

} // namespace app
