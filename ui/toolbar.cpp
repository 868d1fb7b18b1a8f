#include "ui/toolbar.h"

#include <string>

#include "resources/program_resources.h"

namespace karuno::ui {

using namespace platform;

namespace {

// GI_ALL's CmdToggleOrder has no menu item: its name says what the two
// list-all items have in common.
constexpr const char* ToggleOrderName = "\x82\xB7\x82\xD7\x82\xC4\x93\xC7\x82\xDE";  // すべて読む

// The text of the menu item with command `id` as the menu shows it, without
// its mnemonic ("&S:通常検索" gives 通常検索); empty when there is none.
std::string MenuText(const MenuTemplate& items, int id) {
    for (const MenuItem& item : items) {
        // An item that opens a submenu is never the answer itself; the search goes down into its
        // items, depth first.
        if (item.id == id && item.items.empty()) {
            const std::size_t colon = item.text.find(':');
            // Only a text that starts with & and has a colon is cut; others are returned whole.
            return item.text.rfind('&', 0) == 0 && colon != std::string::npos ? item.text.substr(colon + 1) : item.text;
        }
        if (std::string text = MenuText(item.items, id); !text.empty()) return text;
    }
    return {};
}

}  // namespace

// Draws the bitmap at its own size when width or height is -1, even if the other is given, else
// stretched to both. A nonzero andFlag combines it with what is already there, so white parts of
// the picture let the background through.
void DrawBitmap(DeviceContext dc, BitmapHandle bitmap, int x, int y, int width, int height, int andFlag) {
    const DeviceContext memory = CreateCompatibleDC(dc);
    const BitmapHandle before = SelectObject(memory, bitmap);
    BitmapInfo info;
    GetObject(bitmap, info);
    Point size{info.width, info.height};
    // Blits take logical units, while the bitmap's size is in pixels.
    DPtoLP(dc, &size, 1);
    Point origin{0, 0};
    DPtoLP(memory, &origin, 1);
    const unsigned rop = andFlag != 0 ? SRCAND : SRCCOPY;
    if (width == -1 || height == -1)
        BitBlt(dc, x, y, size.x, size.y, memory, origin.x, origin.y, rop);
    else
        StretchBlt(dc, x, y, width, height, memory, origin.x, origin.y, size.x, size.y, rop);
    // A bitmap still selected when its memory context is deleted would stay tied to it, so the
    // former one goes back first.
    SelectObject(memory, before);
    DeleteDC(memory);
}

void CreateToolbar(Application& app) {
    for (int i = 0; i < ToolbarButtonTotal; ++i) {
        const WindowHandle button =
            CreateWindow("BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, ToolbarButtonWidth * i, 0,
                         ToolbarButtonWidth, ToolbarHeight, app.windows.main, MenuHandle{}, ToolbarIds[i]);
        // Created visible but hidden at once: the bar appears only through ShowToolbar.
        ShowWindow(button, SW_HIDE);
        // The pictures have no text: assistive technology names each button
        // after its command's menu item.
        const std::string name = MenuText(resources::KarMenu(), ToolbarIds[i]);
        SetAccessibleName(button, name.empty() ? ToggleOrderName : name);
        app.windows.toolbarButtons[i] = button;
    }
}

void ShowToolbar(Application& app, bool show) {
    for (WindowHandle button : app.windows.toolbarButtons) ShowWindow(button, show ? SW_SHOW : SW_HIDE);
}

void DrawToolbarButton(Application& app, unsigned controlId, const DrawItem& item) {
    int i = 0;
    while (i < ToolbarButtonTotal && ToolbarIds[i] != static_cast<int>(controlId)) ++i;
    if (i == ToolbarButtonTotal) return;
    const WindowHandle button = app.windows.toolbarButtons[i];
    const DeviceContext dc = GetDC(button);
    const int andFlag = (item.itemState & ODS_DISABLED) != 0 ? 1 : 0;
    // The frame is copied opaquely and so has to come first. A pressed button gets the sunken
    // frame and its picture at 4,4 instead of 2,2, which moves it two units down and right.
    if ((item.itemState & ODS_SELECTED) != 0) {
        DrawBitmap(dc, app.toolbarBitmaps[SunkenFrameBitmap], 0, 0, -1, -1, 0);
        DrawBitmap(dc, app.toolbarBitmaps[i], 4, 4, -1, -1, andFlag);
    } else {
        DrawBitmap(dc, app.toolbarBitmaps[RaisedFrameBitmap], 0, 0, -1, -1, 0);
        DrawBitmap(dc, app.toolbarBitmaps[i], 2, 2, -1, -1, andFlag);
    }
    ReleaseDC(button, dc);
}

void TileToolbarStrip(Application& app, DeviceContext dc) {
    // The find box's own row, where it has one, stands on a second strip
    // (the band is a whole number of tiles high).
    for (int y = 0; y < app.metrics.topBand; y += WallTileSize)
        for (int i = 0; i <= app.metrics.clientWidth / WallTileSize; ++i)
            DrawBitmap(dc, app.toolbarBitmaps[WallBitmap], WallTileSize * i, y, -1, -1, 0);
}

}  // namespace karuno::ui
