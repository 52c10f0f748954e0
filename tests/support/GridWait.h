#pragma once

#include "gui/ResultGrid.h"

#include <QTest>

namespace testing_support {

// Until the grid's background fetch has ended (at once for a grid that fetches in the foreground).
inline bool fetched(const gui::ResultGrid& grid, int timeoutMs = 30000)
{
    return QTest::qWaitFor([&] { return !grid.fetching(); }, timeoutMs);
}

} // namespace testing_support
