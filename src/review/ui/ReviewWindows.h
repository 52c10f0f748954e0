#pragma once

namespace app::ui {
class TMainForm;
}

namespace review::ui {

// The case browser on its menu item, with the group edit dialog it shares for the whole run.
void registerCaseBrowser(app::ui::TMainForm& form, const char* component);

} // namespace review::ui
