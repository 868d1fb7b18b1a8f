#pragma once
// The program's named resources: the toolbar bitmaps, the icon "KarWin",
// the menu "KARMENU", the condition dialogs (named by the category
// prefixes), "SEARCHALL", "INDEX", "AboutBox" and "MKINDEX".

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
inline constexpr std::string_view SearchAllDialogName = "SEARCHALL";
inline constexpr std::string_view IndexDialogName = "INDEX";
inline constexpr std::string_view AboutBoxName = "AboutBox";

platform::MenuTemplate KarMenu();
platform::DialogTemplate MkIndexDialog();
// The condition dialog of category 0..5, registered under the category's
// prefix.
platform::DialogTemplate ConditionDialog(int category);
platform::DialogTemplate SearchAllDialog();
platform::DialogTemplate IndexDialog();
platform::DialogTemplate AboutBox();
// The sort dialog of category 0..5, built when it is shown.
platform::DialogTemplate SortDialog(int category);
platform::DialogTemplate MemoChoiceDialog();

// Puts every resource above into the windowing layer's registry. Needs a
// live WindowSystem; false when an embedded picture cannot be read.
bool RegisterProgramResources();

}  // namespace karuno::resources
