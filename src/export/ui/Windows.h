#pragma once

namespace app::ui {
class TMainForm;
}

namespace exportfiles::ui {

// The file list on "Загруженные файлы".
void registerWindows(app::ui::TMainForm& form);

} // namespace exportfiles::ui
