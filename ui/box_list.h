#pragma once
// The result list "BoxList": one row per hit, read afresh from the data
// files on every paint; scrolled by the keys, the toolbar and its scroll bar.

#include "platform/platform.h"
#include "ui/application.h"

namespace karuno::ui {

platform::MessageResult BoxListWndProc(Application& app, platform::WindowHandle window, unsigned message,
                                       platform::WordParam wordParam, platform::LongParam longParam);

// Marks the selected row and the row below it for repainting.
void InvalidateSelection(Application& app);
// Moves the selection by `delta` rows and repaints the old and new rows at once.
void MoveSelection(Application& app, int delta);

}  // namespace karuno::ui
