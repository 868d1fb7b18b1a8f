#pragma once
// Greys the menu bar's items that make no sense in the current mode.

#include "ui/application.h"

namespace karuno::ui {

// Items 0 to 4 by position: grey on the title screen, and "&E:編集" (4)
// also in the result list; items 5 and 6 are never changed.
void UpdateMenuState(Application& app);

}  // namespace karuno::ui
