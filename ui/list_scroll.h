#pragma once
// The result list's scroll bar after the list is filled or reordered.

#include "ui/application.h"

namespace karuno::ui {

// The list's scroll range and position, for a list of `rows` whole rows:
// 0 .. shownCount - rows, at the hits above the list's first row.
void ApplyListScrollRange(Application& app, int rows);
// The same for the rows the list shows now.
void ApplyListScrollRange(Application& app);

}  // namespace karuno::ui
