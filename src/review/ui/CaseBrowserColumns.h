#pragma once

#include "gui/GridColumn.h"

#include <QList>

namespace review::ui {

// The columns of the case grid, in their bands and order; the four amounts are summed in the footer.
QList<gui::GridColumn> caseBrowserColumns();

} // namespace review::ui
