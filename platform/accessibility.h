#pragma once
// What assistive technology (screen readers, through Qt's accessibility
// interfaces and AT-SPI) learns of the program's windows beyond their texts.

#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace karuno::platform {

// The name a window or control is announced by (code page 932), for one
// whose text does not say what it is: a picture button, an edit.
bool SetAccessibleName(WindowHandle window, std::string_view name);

// A window of the program's own classes that paints a list tells what it
// shows: the rows in view from the top (code page 932 texts, each
// `rowHeight` pixels high) and which of them is selected (-1: none in
// view). Assistive technology then sees a list with these rows as items.
bool SetAccessibleList(WindowHandle window, const std::vector<std::string>& rows, int selected, int rowHeight);

}  // namespace karuno::platform
