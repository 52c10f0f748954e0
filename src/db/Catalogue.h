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

private:
    void add(const QString& name, const QString& engine, const QString& text, const QString& source);

    // name -> (engine or "" for both) -> text
    QHash<QString, QHash<QString, QString>> statements_;
};

} // namespace db
