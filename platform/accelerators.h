#pragma once
// Keyboard accelerators: keys that act as commands of a top-level window
// wherever in it the focus is, also inside its edit controls. Modal dialogs
// and message boxes keep their keys to themselves.

#include <span>

#include "platform/types.h"

namespace karuno::platform {

// Modifiers an accelerator's key needs, held exactly.
inline constexpr unsigned FSHIFT = 0x04;
inline constexpr unsigned FCONTROL = 0x08;

struct Accelerator {
    unsigned modifiers = 0;  // FSHIFT | FCONTROL, or 0
    unsigned key = 0;        // virtual key (VK_*, 'A'..'Z', '0'..'9')
    int command = 0;         // the id WM_COMMAND carries
};

// Replaces the accelerators of the top-level `window`: each key sends it
// WM_COMMAND with the accelerator's command and MakeLong(0, 1) (1: from an
// accelerator). False for a window that is not top-level.
bool SetAccelerators(WindowHandle window, std::span<const Accelerator> accelerators);

}  // namespace karuno::platform
