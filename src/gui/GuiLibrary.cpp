#include <QApplication>

namespace gui {

// The windows' library; the shared widgets arrive with the application shell.
bool hasApplication()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace gui
