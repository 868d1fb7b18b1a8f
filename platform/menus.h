#pragma once
// Menu bars built from menu templates.

#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace karuno::platform {

// One entry of a menu template: a command (id), a popup (items), or a
// separator (empty text, no items, id 0). Text in code page 932 with '&'
// before the mnemonic.
struct MenuItem {
    std::string text;
    int id = 0;
    std::vector<MenuItem> items;
    bool grayed = false;
};
using MenuTemplate = std::vector<MenuItem>;

// A menu bar made from the template registered under `name` (see
// resources.h), or from `menuTemplate`. Choosing a command sends WM_COMMAND
// with its id to the window that holds the bar.
MenuHandle LoadMenu(std::string_view name);
MenuHandle LoadMenu(const MenuTemplate& menuTemplate);
MenuHandle GetMenu(WindowHandle window);
// The popup at `position` of a menu.
MenuHandle GetSubMenu(MenuHandle menu, int position);
int GetMenuItemCount(MenuHandle menu);
// `flags`: MF_BYPOSITION or MF_BYCOMMAND with MF_ENABLED or MF_GRAYED.
// Gives the previous state (MF_ENABLED or MF_GRAYED), or -1 when there is
// no such item.
int EnableMenuItem(MenuHandle menu, int item, unsigned flags);
// Shows the bar's current state.
bool DrawMenuBar(WindowHandle window);

}  // namespace karuno::platform
