#include "export/FileCode.h"

#include "core/Cp1251.h"
#include "core/Error.h"
#include "core/Fingerprint.h"
#include "core/IniFile.h"
#include "db/Connection.h"

namespace exportfiles {

namespace {

core::Error badSetting(const char* key, const QString& value)
{
    return core::Error(QStringLiteral("Неверная настройка кода файла [%1] %2=%3")
                           .arg(QLatin1String(FileCodeArrangement::kSection), QLatin1String(key), value));
}

} // namespace

FileCodeArrangement FileCodeArrangement::parse(const QString& orderText, const QString& lettersText)
{
    FileCodeArrangement a;
    const QString order = orderText.trimmed();
    if (order.size() != 8)
        throw badSetting("Order", orderText);
    std::array<bool, 8> used{};
    for (int i = 0; i < 8; ++i) {
        const int p = order[i].unicode() - '1';
        if (p < 0 || p > 7 || used[p])
            throw badSetting("Order", orderText);
        used[p] = true;
        a.order[i] = p;
    }
    std::array<bool, 6> given{};
    for (const QString& pairText : lettersText.split(QLatin1Char(','))) {
        const QString pair = pairText.trimmed();
        const int letter = pair.isEmpty() ? -1 : pair[0].toUpper().unicode() - 'A';
        const QString digits = pair.mid(2).trimmed();
        const bool digitsOk = digits.size() == 2 && digits[0].isDigit() && digits[1].isDigit() &&
                              digits[0].unicode() < 128 && digits[1].unicode() < 128;
        if (letter < 0 || letter > 5 || pair.size() < 3 || pair[1] != QLatin1Char('=') || !digitsOk || given[letter])
            throw badSetting("Letters", lettersText);
        given[letter] = true;
        a.letters[letter] = digits;
    }
    for (bool g : given) {
        if (!g)
            throw badSetting("Letters", lettersText);
    }
    return a;
}

FileCodeArrangement FileCodeArrangement::fromSettings(const core::IniFile& ini)
{
    const QString section = QLatin1String(kSection);
    return parse(ini.readString(section, QStringLiteral("Order"), QLatin1String(kDefaultOrder)),
                 ini.readString(section, QStringLiteral("Letters"), QLatin1String(kDefaultLetters)));
}

QString fileCodePrefix(const QString& text)
{
    const int dash = text.indexOf(QLatin1Char('-'));
    return dash < 0 ? QString() : text.left(dash);
}

bool prefixIsLoaded(db::Connection& connection, const QString& prefix)
{
    return !connection.queryNamed(QStringLiteral("export_file_code_loaded"), {{QStringLiteral("NAME"), prefix + u'%'}})
                .isEmpty();
}

QString fileCode(const QString& text, const QString& ownCode, const FileCodeArrangement& arrangement)
{
    if (ownCode != QLatin1String("79")) {
        const int s = text.indexOf(QLatin1Char('S'));
        const QString receiver = s < 0 ? text.left(5) : text.mid(s + 1, 5);
        if (receiver != ownCode)
            return QStringLiteral("000-000-000");
    }
    const QString hex = core::crc32Text(core::crc32(core::encodeCp1251(text, core::Unmappable::QuestionMark)));
    QString digits;
    for (int p : arrangement.order) {
        const QChar c = hex[p];
        digits += c.isDigit() ? QString(c) : arrangement.letters[c.unicode() - 'A'];
    }
    digits = digits.left(9);
    if (digits.size() == 8)
        digits += u'0';
    return digits.left(3) + u'-' + digits.mid(3, 3) + u'-' + digits.mid(6, 3);
}

} // namespace exportfiles
