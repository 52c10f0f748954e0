#pragma once

#include "db/ConnectionSettings.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace db {

// The program's statements, kept in src/db/sql/*.sql: a block per statement begins with
// "-- name: NAME", optionally followed by "-- engine: sqlite" or "-- engine: sqlserver" when the
// engines need different texts; a block without an engine line serves both.
class Catalogue {
public:
    static const Catalogue& instance(); // the statements compiled into the program
    static Catalogue parse(const QString& text, const QString& source);

    // Throws db::Error when the statement has no text for the dialect.
    QString text(const QString& name, Dialect dialect) const;
    bool has(const QString& name, Dialect dialect) const;
    QStringList names() const;

    // Letters, digits and "_", not starting with a digit, at most 128: safe as a name and in quotes.
    static bool isPlainName(const QString& name);
    // A statement with the server database `from` (as "from.dbo." and as the text 'from') under
    // the plain name `to`.
    static QString renameDatabase(QString text, const QString& from, const QString& to);

private:
    void add(const QString& name, const QString& engine, const QString& text, const QString& source);

    // name -> (engine or "" for both) -> text
    QHash<QString, QHash<QString, QString>> statements_;
};

} // namespace db
