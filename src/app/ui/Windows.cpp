#include "app/ui/Windows.h"

#include "app/ui/MainForm.h"
#include "export/ui/Windows.h"
#include "intake/IdentificationCommand.h"

#include <QApplication>

namespace app::ui {

void registerWindows(TMainForm& form)
{
    form.setCommand(QStringLiteral("N9"), [](TMainForm& f) {
        intake::IdentificationCommand(f.session().connection(), f.prompter()).run();
    });
    exportfiles::ui::registerWindows(form);
}

} // namespace app::ui
