#include "ui/toolbar.h"

namespace karuno::ui {

using namespace platform;

void DrawBitmap(DeviceContext dc, BitmapHandle bitmap, int x, int y, int width, int height, int andFlag) {
    const DeviceContext memory = CreateCompatibleDC(dc);
    const BitmapHandle before = SelectObject(memory, bitmap);
    BitmapInfo info;
    GetObject(bitmap, info);
    Point size{info.width, info.height};
    DPtoLP(dc, &size, 1);
    Point origin{0, 0};
    DPtoLP(memory, &origin, 1);
    const unsigned rop = andFlag != 0 ? SRCAND : SRCCOPY;
    if (width == -1 || height == -1)
        BitBlt(dc, x, y, size.x, size.y, memory, origin.x, origin.y, rop);
    else
        StretchBlt(dc, x, y, width, height, memory, origin.x, origin.y, size.x, size.y, rop);
    SelectObject(memory, before);
    DeleteDC(memory);
}

void CreateToolbar(Application& app) {
    for (int i = 0; i < ToolbarButtonTotal; ++i) {
        const WindowHandle button =
            CreateWindow("BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, ToolbarButtonWidth * i, 0,
                         ToolbarButtonWidth, ToolbarHeight, app.windows.main, MenuHandle{}, ToolbarIds[i]);
        ShowWindow(button, SW_HIDE);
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
    for (int i = 0; i <= app.metrics.clientWidth / WallTileSize; ++i)
        DrawBitmap(dc, app.toolbarBitmaps[WallBitmap], WallTileSize * i, 0, -1, -1, 0);
}

}  // namespace karuno::ui
