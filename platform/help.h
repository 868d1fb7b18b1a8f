#pragma once
// The help viewer. The program's help file is an HTML page in UTF-8 (its
// name may end in .HLP); the layer shows it in a window of its own beside
// the program's windows, with its links, and never waits for it.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/messages.h"
#include "platform/types.h"

namespace karuno::platform {

// HELP_INDEX shows the first page of the help file (its index) in the
// viewer, opening the viewer over `owner` or bringing it to the top, and
// returns at once. A name without a folder is looked up in the folder of
// the running program, never in the current directory. A file that is
// missing or unreadable is reported in the viewer, in Japanese, and gives
// false. HELP_QUIT closes the viewer. `data` is not used.
bool WinHelp(WindowHandle owner, std::string_view helpFile, unsigned command, std::uintptr_t data = 0);

// Test hook, kept by the WindowSystem: the folder in which names without
// a folder are looked up (empty: the running program's folder). The
// viewer's window is inspect.h's.
void SetHelpFolder(std::string folder);

}  // namespace karuno::platform
