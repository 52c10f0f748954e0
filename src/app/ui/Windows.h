#pragma once

namespace app::ui {

class TMainForm;

// Puts every window and command that exists on its menu item. Each subsystem adds its own here.
void registerWindows(TMainForm& form);

} // namespace app::ui
