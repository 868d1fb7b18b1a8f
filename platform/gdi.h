#pragma once
// Drawing: device contexts on window surfaces and bitmaps, fonts, text in
// code page 932, colours, brushes and bitmap transfers.

#include <string_view>

#include "platform/types.h"

namespace karuno::platform {

// --- Paint and window contexts --------------------------------------------
struct PaintStruct {
    DeviceContext dc;
    bool erase = false;  // the invalid region was filled with the class background
    Rect paint;          // bounds of the invalid region
};
// Takes the invalid region: the context draws into the window's surface,
// clipped to it; the window is valid again afterwards.
DeviceContext BeginPaint(WindowHandle window, PaintStruct& paint);
void EndPaint(WindowHandle window, const PaintStruct& paint);
// A context on the whole client area of the window's surface.
DeviceContext GetDC(WindowHandle window);
bool ReleaseDC(WindowHandle window, DeviceContext dc);

// A memory context, first holding a 1 x 1 bitmap; select a bitmap into it
// to draw from or into that bitmap.
DeviceContext CreateCompatibleDC(DeviceContext dc);
bool DeleteDC(DeviceContext dc);

// --- Stock objects --------------------------------------------------------
enum class StockFont { SystemFont, SystemFixedFont };
// The dialogs' and the main window's own proportional font.
inline constexpr StockFont SYSTEM_FONT = StockFont::SystemFont;
// A monospace font with Japanese glyphs: a single-byte character takes one
// cell and a double-byte character exactly two.
inline constexpr StockFont SYSTEM_FIXED_FONT = StockFont::SystemFixedFont;
FontHandle GetStockObject(StockFont font);

enum class StockBrush { White, LightGray, Gray, DarkGray, Black, Null };
inline constexpr StockBrush WHITE_BRUSH = StockBrush::White;
inline constexpr StockBrush LTGRAY_BRUSH = StockBrush::LightGray;
inline constexpr StockBrush GRAY_BRUSH = StockBrush::Gray;
inline constexpr StockBrush DKGRAY_BRUSH = StockBrush::DarkGray;
inline constexpr StockBrush BLACK_BRUSH = StockBrush::Black;
inline constexpr StockBrush NULL_BRUSH = StockBrush::Null;
BrushHandle GetStockObject(StockBrush brush);

// Each gives what was selected before.
FontHandle SelectObject(DeviceContext dc, FontHandle font);
BrushHandle SelectObject(DeviceContext dc, BrushHandle brush);
BitmapHandle SelectObject(DeviceContext dc, BitmapHandle bitmap);

// Stock objects and objects still selected somewhere are not deleted.
bool DeleteObject(FontHandle font);
bool DeleteObject(BrushHandle brush);
bool DeleteObject(BitmapHandle bitmap);

// --- Colours --------------------------------------------------------------
inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
// Colours of the desktop's palette (Base for COLOR_WINDOW, Text for
// COLOR_WINDOWTEXT, Highlight, Button ...); unknown indexes give black.
Color GetSysColor(int index);

BrushHandle CreateSolidBrush(Color color);
bool FillRect(DeviceContext dc, const Rect& rect, BrushHandle brush);

// --- Text -----------------------------------------------------------------
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
// Each gives the previous value. A new context on a window has
// COLOR_WINDOWTEXT on COLOR_WINDOW (black on white in a light scheme), a
// memory context black on white; both opaque, in SYSTEM_FONT.
Color SetTextColor(DeviceContext dc, Color color);
Color SetBkColor(DeviceContext dc, Color color);
int SetBkMode(DeviceContext dc, int mode);

struct TextMetrics {
    int height = 0;  // ascent + descent
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int externalLeading = 0;
    int averageCharWidth = 0;  // one cell of a fixed font
    int maxCharWidth = 0;
};
// Metrics of the font selected into the context.
TextMetrics GetTextMetrics(DeviceContext dc);
// Width and height of the bytes drawn in the selected font.
Size GetTextExtent(DeviceContext dc, std::string_view text);

// Draws code page 932 bytes with the top left at (x, y): in the fixed font
// each byte takes one cell; with OPAQUE the cells are filled with the
// background colour first. A lead byte cut off at the end, or a pair that is
// not a character, shows as nothing (its cells stay background).
bool TextOut(DeviceContext dc, int x, int y, std::string_view text);

inline constexpr unsigned DT_LEFT = 0x000;
inline constexpr unsigned DT_CENTER = 0x001;
inline constexpr unsigned DT_RIGHT = 0x002;
inline constexpr unsigned DT_VCENTER = 0x004;
inline constexpr unsigned DT_BOTTOM = 0x008;
inline constexpr unsigned DT_WORDBREAK = 0x010;
inline constexpr unsigned DT_SINGLELINE = 0x020;
inline constexpr unsigned DT_EXPANDTABS = 0x040;
inline constexpr unsigned DT_NOCLIP = 0x100;
inline constexpr unsigned DT_CALCRECT = 0x400;
inline constexpr unsigned DT_NOPREFIX = 0x800;
// Draws the text in `rect`, line by line ("\r\n" or "\n" breaks unless
// DT_SINGLELINE; '&' marks the next character with an underline unless
// DT_NOPREFIX), clipped to `rect` unless DT_NOCLIP. With DT_CALCRECT it only
// sets rect's right and bottom to what the text needs. Gives the height of
// the text.
int DrawText(DeviceContext dc, std::string_view text, Rect& rect, unsigned format);

// --- Bitmaps --------------------------------------------------------------
// A bitmap registered under `name` (see resources.h), as a new bitmap of
// its own; null when there is none.
BitmapHandle LoadBitmap(std::string_view name);
struct BitmapInfo {
    int width = 0;
    int height = 0;
};
// False for a handle that names no bitmap.
bool GetObject(BitmapHandle bitmap, BitmapInfo& info);

// Raster operations: copy the source, or AND it into the target.
inline constexpr unsigned SRCCOPY = 0x00CC0020u;
inline constexpr unsigned SRCAND = 0x008800C6u;
bool BitBlt(DeviceContext target, int x, int y, int width, int height, DeviceContext source, int sourceX,
            int sourceY, unsigned rop);
bool StretchBlt(DeviceContext target, int x, int y, int width, int height, DeviceContext source, int sourceX,
                int sourceY, int sourceWidth, int sourceHeight, unsigned rop);
// Device to logical coordinates: the same on every context of this layer.
bool DPtoLP(DeviceContext dc, Point* points, int count);

}  // namespace karuno::platform
