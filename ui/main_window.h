#pragma once
// The main window "karuno": its three modes, the keyboard and every command.

#include "platform/platform.h"
#include "resources/resource_ids.h"
#include "ui/application.h"

namespace karuno::ui {

// The accelerator command of Ctrl+Q: the program ends as by its close box,
// storing the memo being typed.
inline constexpr int CmdQuit = 225;
// The accelerator command of Ctrl+Z: in a text box the box's own undo;
// elsewhere 元に戻す, which takes back the last memo change of this run.
inline constexpr int CmdUndo = resources::CmdUndo;

platform::MessageResult MainWndProc(Application& app, platform::WindowHandle window, unsigned message,
                                    platform::WordParam wordParam, platform::LongParam longParam);

// The category buttons (CmdCategory + 0..5): opens `category` in the result list, after the refresh
// question when its index files are stale.
void OpenCategory(Application& app, int category);

// Puts the keyboard focus where the current mode wants it: on a category
// button on the title screen, else off buttons and hidden windows.
void KeepKeyboardFocus(Application& app);

}  // namespace karuno::ui
