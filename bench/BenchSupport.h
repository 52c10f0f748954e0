#pragma once

#include <QEvent>
#include <QObject>
#include <malloc.h>

namespace bench {

// Bytes in use on the heap (glibc).
inline qint64 heapInUse()
{
    return qint64(mallinfo2().uordblks);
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

} // namespace bench
