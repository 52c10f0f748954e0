#include "app/ui/Windows.h"

#include "app/ui/MainForm.h"
#include "intake/Ekmp104Load.h"
#include "export/ui/Windows.h"
#include "intake/IdentificationCommand.h"
#include "intake/RegisterLoad.h"
#include "intake/ui/IdentAnswerForm.h"
#include "intake/ui/LoadForm.h"
#include "review/ui/ReviewWindows.h"

#include <QApplication>

namespace app::ui {

void registerWindows(TMainForm& form)
{
    form.setChildWindow(QStringLiteral("N33"), [](TMainForm& f) { return new intake::ui::Tfrm_open(f.session(), f.prompter()); });
    form.setChildWindow(QStringLiteral("N19"),
                        [](TMainForm& f) { return new intake::ui::TRe_ident_form(f.session(), f.prompter()); });
    form.setCommand(QStringLiteral("N32"), [](TMainForm& f) {
        intake::loadEkmp104(f.session().connection(), f.prompter(), f.session().mainDir, intake::defaultErrorLogPath());
    });
    form.setCommand(QStringLiteral("N9"), [](TMainForm& f) {
        // The wait cursor covers the run; the boxes before and after it show the normal one.
        struct WaitCursor {
            WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
            ~WaitCursor() { QApplication::restoreOverrideCursor(); }
        } wait;
        intake::IdentificationCommand(f.session().connection(), f.prompter()).run();
    });
    review::ui::registerCaseBrowser(form, "N11");
    exportfiles::ui::registerWindows(form);
}

} // namespace app::ui
