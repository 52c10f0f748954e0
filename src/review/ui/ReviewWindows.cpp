#include "review/ui/ReviewWindows.h"

#include "app/ui/MainForm.h"
#include "review/ui/TAllForm.h"
#include "review/ui/TGroupEditForm.h"

#include <QPointer>

namespace review::ui {

void registerCaseBrowser(app::ui::TMainForm& form, const char* component)
{
    // Made once, so that it keeps its entries from one use to the next.
    QPointer<TGroupEditForm> groupEdit = new TGroupEditForm(form.prompter(), &form);
    form.setChildWindow(QString::fromLatin1(component), [groupEdit](app::ui::TMainForm& f) -> QWidget* {
        return new TAllForm(f.session().connection(), f.session().ini(), f.prompter(), groupEdit.data());
    });
}

} // namespace review::ui
