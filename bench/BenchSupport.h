#pragma once

#include "db/Connection.h"
#include "db/Schema.h"

#include <QEvent>
#include <QObject>
#include <QTemporaryDir>
#include <malloc.h>

namespace bench {

// Bytes in use on the heap (glibc).
inline qint64 heapInUse()
{
    return qint64(mallinfo2().uordblks);
}

// Windows drawn off screen unless the caller chose a platform: a benchmark needs no display.
inline void preferOffscreen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Notes the first paint of a widget.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(o, e);
    }
};

// A new Korvalis database on the embedded engine in the folder, open.
inline std::unique_ptr<db::Connection> freshDatabase(const QTemporaryDir& dir, const QString& name = QStringLiteral("bench.db"))
{
    db::ConnectionSettings s;
    s.engine = db::Engine::Sqlite;
    s.database = dir.filePath(name);
    db::createDatabase(s);
    return db::connect(s);
}

} // namespace bench
