#include "app/ui/Windows.h"

#include "app/ui/MainForm.h"
#include "intake/IdentificationCommand.h"
#include "review/ui/ReviewWindows.h"

#include <QApplication>

namespace app::ui {

void registerWindows(TMainForm& form)
{
    form.setCommand(QStringLiteral("N9"), [](TMainForm& f) {
        intake::IdentificationCommand(f.session().connection(), f.prompter()).run();
    });
    review::ui::registerCaseBrowser(form, "N11");
}

} // namespace app::ui
