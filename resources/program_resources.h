#pragma once
// The program's named resources: the toolbar bitmaps, the icon "KarWin",
// the menu "KARMENU" and the dialog "MKINDEX".

#include <array>
#include <string_view>

#include "platform/dialogs.h"
#include "platform/menus.h"

namespace karuno::resources {

// The nine toolbar bitmaps in the order the program loads them.
inline constexpr std::array<std::string_view, 9> ToolbarBitmapNames = {
    "GI_SEARCH1", "GI_SEARCH2", "GI_ALL", "GI_PREV", "GI_ESC", "GI_NEXT", "GI_OFF", "GI_ON", "WALL",
};
inline constexpr std::string_view IconName = "KarWin";
inline constexpr std::string_view MenuName = "KARMENU";
inline constexpr std::string_view MkIndexDialogName = "MKINDEX";

platform::MenuTemplate KarMenu();
platform::DialogTemplate MkIndexDialog();

// Puts every resource above into the windowing layer's registry. Needs a
// live WindowSystem; false when an embedded picture cannot be read.
bool RegisterProgramResources();

}  // namespace karuno::resources
