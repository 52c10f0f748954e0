#include "db/Catalogue.h"

#include "db/Error.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace db {

const Catalogue& Catalogue::instance()
{
    static const Catalogue catalogue = [] {
        Catalogue c;
        QDirIterator it(QStringLiteral(":/db/sql"), {QStringLiteral("*.sql")}, QDir::Files);
        QStringList files;
        while (it.hasNext())
            files.append(it.next());
        files.sort();
        for (const QString& path : files) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const Catalogue part = parse(QString::fromUtf8(f.readAll()), path);
            for (auto n = part.statements_.cbegin(); n != part.statements_.cend(); ++n) {
                for (auto e = n.value().cbegin(); e != n.value().cend(); ++e)
                    c.add(n.key(), e.key(), e.value(), path);
            }
        }
        return c;
    }();
    return catalogue;
}

bool Catalogue::isPlainName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,127}$"));
    return plain.match(name).hasMatch();
}

QString Catalogue::renameDatabase(QString text, const QString& from, const QString& to)
{
    const QString f = QRegularExpression::escape(from);
    const QRegularExpression name(QStringLiteral(R"((?<![\w.\]])%1(?=\.dbo\.))").arg(f),
                                  QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression quoted(QStringLiteral("'%1'").arg(f), QRegularExpression::CaseInsensitiveOption);
    return text.replace(name, QLatin1Char('[') + to + QLatin1Char(']'))
        .replace(quoted, QLatin1Char('\'') + to + QLatin1Char('\''));
}

Catalogue Catalogue::parse(const QString& text, const QString& source)
{
    static const QRegularExpression nameLine(QStringLiteral(R"(^--\s*name:\s*(\S+)\s*$)"));
    static const QRegularExpression engineLine(QStringLiteral(R"(^--\s*engine:\s*(\S+)\s*$)"));
    Catalogue c;
    QString name;
    QString engine;
    QStringList body;
    auto flush = [&] {
        if (name.isEmpty())
            return;
        while (!body.isEmpty() && body.back().trimmed().isEmpty())
            body.removeLast();
        c.add(name, engine, body.join(QLatin1Char('\n')), source);
        body.clear();
    };
    const QStringList lines =
        QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (const auto m = nameLine.match(line); m.hasMatch()) {
            flush();
            name = m.captured(1);
            engine.clear();
            continue;
        }
        if (const auto m = engineLine.match(line); m.hasMatch() && body.isEmpty() && !name.isEmpty()) {
            engine = m.captured(1).toLower();
            continue;
        }
        if (!name.isEmpty() && (!body.isEmpty() || !line.trimmed().isEmpty()))
            body.append(line);
    }
    flush();
    return c;
}

void Catalogue::add(const QString& name, const QString& engine, const QString& text, const QString& source)
{
    if (!engine.isEmpty() && !engineFromName(engine))
        throw Error(Error::Kind::General,
                    QStringLiteral("%1: неизвестный вид СУБД «%2» у запроса %3").arg(source, engine, name));
    auto& variants = statements_[name];
    if (variants.contains(engine))
        throw Error(Error::Kind::General, QStringLiteral("%1: запрос %2 описан дважды").arg(source, name));
    variants.insert(engine, text);
}

bool Catalogue::has(const QString& name, Dialect dialect) const
{
    const auto it = statements_.constFind(name);
    return it != statements_.cend() && (it->contains(dialectName(dialect)) || it->contains(QString()));
}

QString Catalogue::text(const QString& name, Dialect dialect) const
{
    const auto it = statements_.constFind(name);
    if (it != statements_.cend()) {
        if (const auto e = it->constFind(dialectName(dialect)); e != it->cend())
            return *e;
        if (const auto e = it->constFind(QString()); e != it->cend())
            return *e;
    }
    throw Error(Error::Kind::General,
                QStringLiteral("в каталоге нет запроса %1 для %2").arg(name, dialectName(dialect)));
}

QStringList Catalogue::names() const
{
    QStringList n = statements_.keys();
    n.sort();
    return n;
}

} // namespace db
