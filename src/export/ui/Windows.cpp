#include "export/ui/Windows.h"

#include "app/ui/MainForm.h"
#include "export/ui/TDelForm.h"

namespace exportfiles::ui {

void registerWindows(app::ui::TMainForm& form)
{
    form.setChildWindow(QStringLiteral("N2"),
                        [](app::ui::TMainForm& f) { return new TDelForm(f.session(), f.prompter()); });
}

} // namespace exportfiles::ui
