#pragma once
// The main window's paint: lays out the children of the current mode and
// draws its own texts, afresh every time.

#include "platform/platform.h"
#include "ui/application.h"

namespace karuno::ui {

void PaintMainWindow(Application& app, platform::WindowHandle window);

}  // namespace karuno::ui
