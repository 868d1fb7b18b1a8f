#pragma once
// The toolbar: six owner-drawn picture buttons at the top left of the main
// window outside the title screen, on a strip of grey tiles.

#include <array>

#include "platform/platform.h"
#include "resources/resource_ids.h"
#include "ui/application.h"

namespace karuno::ui {

// Child id (and command) of button i, left to right.
inline constexpr std::array<int, ToolbarButtonTotal> ToolbarIds = {
    resources::CmdSearch, resources::CmdSearchAll, resources::CmdToggleOrder,
    resources::CmdPrev,   resources::CmdBack,      resources::CmdNext,
};
inline constexpr int ToolbarButtonWidth = 64;
inline constexpr int ToolbarHeight = 32;
inline constexpr int WallTileSize = 32;

// Puts `bitmap` on `dc` at (x, y): at its own size when width or height is
// -1, else stretched; ANDed into the target when `andFlag` is not 0.
void DrawBitmap(platform::DeviceContext dc, platform::BitmapHandle bitmap, int x, int y, int width, int height,
                int andFlag);

// Creates the six buttons, hidden.
void CreateToolbar(Application& app);
void ShowToolbar(Application& app, bool show);
// WM_DRAWITEM of the main window.
void DrawToolbarButton(Application& app, unsigned controlId, const platform::DrawItem& item);
// The grey strip across the top of the main window's client area.
void TileToolbarStrip(Application& app, platform::DeviceContext dc);

}  // namespace karuno::ui
