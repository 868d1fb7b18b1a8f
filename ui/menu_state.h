#pragma once
// Greys the menu bar's items that make no sense in the current mode.

#include "ui/application.h"

namespace karuno::ui {

// The position of "&K:記録", after the seven items below.
inline constexpr int RecordMenuPosition = 7;

// Items 0 to 4 by position: grey on the title screen, and "&E:編集" (4)
// also in the result list; items 5 and 6 are never changed. 記録 is grey
// on the title screen.
void UpdateMenuState(Application& app);

}  // namespace karuno::ui
