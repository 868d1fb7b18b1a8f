// Device contexts, stock objects, colours, brushes and bitmaps.

#include "platform/gdi.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/internal/drawing.h"
#include "platform/internal/geometry.h"
#include "platform/internal/qt_text.h"
#include "platform/internal/state.h"

namespace karuno::platform {
namespace detail {
namespace {

// Schedules a repaint of the widget that shows the window's surface. Contexts without a window
// draw into bitmaps, which nothing shows, so they return at once.
void ShowChanges(const DeviceContextRecord& context, const QRect& changed) {
    if (!context.window) return;
    WindowRecord* window = FindWindowRecord(context.window);
    if (window == nullptr) return;
    // A painted window shows its surface through the client widget, other kinds through the widget
    // itself; EndPaint makes the same choice.
    QWidget* shown = window->kind == WindowKind::Painted ? window->client.data() : window->widget.data();
    if (shown != nullptr) shown->update(changed);
}

}  // namespace

// The image a context draws on: the window's surface, or else the selected bitmap. Null when the
// window or bitmap is gone, so callers test it before use.
QImage* TargetOf(const DeviceContextRecord& context) {
    if (context.window) {
        WindowRecord* window = FindWindowRecord(context.window);
        return window != nullptr ? &window->surface : nullptr;
    }
    return FindBitmap(context.bitmap);
}

// The common path for drawing through a context: finds the target, applies the clip, runs `draw`,
// then repaints the rectangle that `draw` returns. Gives false, without calling `draw`, when the
// context or its target is gone or the image is null.
bool Draw(DeviceContext dc, const std::function<QRect(QPainter&, DeviceContextRecord&)>& draw) {
    DeviceContextRecord* context = FindContext(dc);
    if (context == nullptr) return false;
    QImage* target = TargetOf(*context);
    if (target == nullptr || target->isNull()) return false;
    QRect changed;
    {
        // The inner block ends the painter before the widget is told of the change.
        QPainter painter(target);
        if (context->clipped) painter.setClipRegion(context->clip);
        changed = draw(painter, *context);
    }
    ShowChanges(*context, changed);
    return true;
}

// Must run before the first context is made: AddContext takes the system font and the white brush
// from here, and its lookup of the brush throws when there is none.
void CreateStockObjects(State& state) {
    CreateStockFonts(state);
    const std::array<std::pair<StockBrush, Color>, 5> solid{{
        {StockBrush::White, Rgb(255, 255, 255)},
        {StockBrush::LightGray, Rgb(192, 192, 192)},
        {StockBrush::Gray, Rgb(128, 128, 128)},
        {StockBrush::DarkGray, Rgb(64, 64, 64)},
        {StockBrush::Black, Rgb(0, 0, 0)},
    }};
    for (const auto& [stock, color] : solid) {
        BrushHandle handle{state.NewHandle()};
        state.brushes.emplace(handle.value, BrushRecord{color, false, true});
        state.stockBrushes[stock] = handle;
    }
    // The hollow brush carries a colour value, but FillRect and BeginPaint test the hollow flag
    // first and paint nothing with it.
    BrushHandle hollow{state.NewHandle()};
    state.brushes.emplace(hollow.value, BrushRecord{0, true, true});
    state.stockBrushes[StockBrush::Null] = hollow;
}

// An unknown font handle gives the application's font, so callers can use the result unchecked.
QFont FontOf(FontHandle font) {
    if (const FontRecord* record = FindFont(font)) return record->font;
    return QApplication::font();
}

QColor ToQColor(Color color) { return QColor(static_cast<int>(RedOf(color)), static_cast<int>(GreenOf(color)), static_cast<int>(BlueOf(color))); }

namespace {

// Looks a handle's value up in one of the state's maps. A deleted or unknown handle gives null
// rather than an error, and the pointer must not be used once its entry is erased.
template <typename Map>
auto* FindIn(Map& map, std::uint32_t value) {
    auto found = map.find(value);
    // One conditional return, because `auto*` cannot be deduced from a separate `return nullptr`.
    return found == map.end() ? nullptr : &found->second;
}

}  // namespace

DeviceContextRecord* FindContext(DeviceContext dc) { return FindIn(CurrentState().contexts, dc.value); }
FontRecord* FindFont(FontHandle font) { return FindIn(CurrentState().fonts, font.value); }
QImage* FindBitmap(BitmapHandle bitmap) { return FindIn(CurrentState().bitmaps, bitmap.value); }
BrushRecord* FindBrush(BrushHandle brush) { return FindIn(CurrentState().brushes, brush.value); }

}  // namespace detail

using namespace detail;

namespace {

// Registers a context under a new handle, first filling in the font and brush where the caller
// chose none, so that each context starts with both selected.
DeviceContext AddContext(DeviceContextRecord context) {
    State& state = CurrentState();
    DeviceContext dc{state.NewHandle()};
    if (!context.font) context.font = state.systemFont;
    if (!context.brush) context.brush = state.stockBrushes.at(StockBrush::White);
    // Text on a window follows the colour scheme until the program sets
    // colours of its own.
    if (context.window) {
        // Copied once, when the context is made: a later change of palette does not reach a
        // context that already exists.
        context.textColor = GetSysColor(COLOR_WINDOWTEXT);
        context.backColor = GetSysColor(COLOR_WINDOW);
    }
    state.contexts.emplace(dc.value, context);
    return dc;
}

// The shared body of BitBlt and StretchBlt. The raster operation and the source are checked before
// anything is drawn, so a refused call leaves the target unchanged.
bool Transfer(DeviceContext target, const QRect& to, DeviceContext source, const QRect& from, unsigned rop) {
    DeviceContextRecord* sourceContext = FindContext(source);
    if (sourceContext == nullptr) return false;
    QImage* sourceImage = TargetOf(*sourceContext);
    if (sourceImage == nullptr || sourceImage->isNull()) return false;
    if (rop != SRCCOPY && rop != SRCAND) return false;
    QImage picture = sourceImage->copy(DeviceRect(*sourceImage, from));  // the source may be the target
    return Draw(target, [&](QPainter& painter, DeviceContextRecord&) {
        // SRCAND combines the bits of both pictures: white in the source leaves the target as it
        // is, black turns it black. SRCCOPY simply replaces the target's pixels.
        painter.setCompositionMode(rop == SRCAND ? QPainter::RasterOp_SourceAndDestination
                                                 : QPainter::CompositionMode_Source);
        // A picture enlarged by a whole factor keeps its square pixels; at
        // other scales it is smoothed rather than given uneven pixels.
        const qreal scale = painter.device()->devicePixelRatioF() * to.width() / std::max(1, picture.width());
        // With a pixel ratio of 1, a picture 32 pixels wide drawn 64 wide has scale 2 and stays
        // sharp; drawn 48 wide it has scale 1.5 and is smoothed. Reductions such as 0.5 are
        // smoothed too.
        if (scale != std::floor(scale)) painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(to), picture, QRectF(picture.rect()));
        return to;
    });
}

}  // namespace

// Starts a repaint: hands out a context clipped to the invalid region, erases the background there
// if that is due, and marks the window valid. An unknown window, or one that does not paint, gives
// an empty context and a blank `paint`. EndPaint must follow to remove the context.
DeviceContext BeginPaint(WindowHandle window, PaintStruct& paint) {
    paint = PaintStruct{};
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || !record->Paints()) return {};
    DeviceContextRecord context;
    context.window = window;
    // The region is copied here because the record's own is emptied further down.
    context.clip = record->invalid;
    context.clipped = true;
    paint.paint = FromQRect(record->invalid.boundingRect());
    paint.erase = record->eraseInvalid;
    if (record->eraseInvalid && !record->surface.isNull()) {
        BrushRecord* brush = FindBrush(record->background);
        // A hollow background brush leaves the old pixels standing; a missing one falls back to
        // the window colour of the scheme.
        if (brush == nullptr || !brush->hollow) {
            Color background = brush != nullptr ? brush->color : GetSysColor(COLOR_WINDOW);
            QPainter painter(&record->surface);
            painter.setClipRegion(record->invalid);
            painter.fillRect(LogicalRect(record->surface), ToQColor(background));
        }
    }
    // Cleared before the program draws, so that whatever is invalidated during its painting counts
    // towards the next repaint.
    record->invalid = QRegion();
    record->eraseInvalid = false;
    record->paintBegun = true;
    paint.dc = AddContext(context);
    return paint.dc;
}

// Ends what BeginPaint began, using the context and rectangle kept in `paint`.
void EndPaint(WindowHandle window, const PaintStruct& paint) {
    // Comes before the window lookup, so the context is removed even if the window was destroyed
    // while painting.
    CurrentState().contexts.erase(paint.dc.value);
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) return;
    QWidget* shown = record->kind == WindowKind::Painted ? record->client.data() : record->widget.data();
    // The background fill in BeginPaint does not go through Draw and so schedules no repaint
    // itself; this update brings it to the screen even if the program drew nothing.
    if (shown != nullptr) shown->update(ToQRect(paint.paint));
}

// A context for drawing outside a repaint: it is not clipped and leaves the invalid region alone.
// Until ReleaseDC, the font and brush selected in it cannot be deleted.
DeviceContext GetDC(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) return {};
    DeviceContextRecord context;
    context.window = window;
    return AddContext(context);
}

// Removes just the context, and gives false on a second release. Memory contexts go through
// DeleteDC instead, which also removes their initial bitmap.
bool ReleaseDC(WindowHandle, DeviceContext dc) { return CurrentState().contexts.erase(dc.value) != 0; }

// Makes a memory context; the context passed in is not consulted. Its initial bitmap is a single
// white pixel, so a bitmap of the wanted size has to be selected before drawing.
DeviceContext CreateCompatibleDC(DeviceContext) {
    State& state = CurrentState();
    BitmapHandle initial{state.NewHandle()};
    QImage single(1, 1, QImage::Format_RGB32);
    single.fill(Qt::white);
    state.bitmaps.emplace(initial.value, single);
    DeviceContextRecord context;
    context.bitmap = initial;
    context.initialBitmap = initial;
    return AddContext(context);
}

bool DeleteDC(DeviceContext dc) {
    State& state = CurrentState();
    DeviceContextRecord* context = FindContext(dc);
    if (context == nullptr) return false;
    // Read before the erase, which leaves `context` dangling. Only the initial bitmap goes with
    // the context; one the program selected stays until DeleteObject.
    BitmapHandle initial = context->initialBitmap;
    state.contexts.erase(dc.value);
    if (initial) state.bitmaps.erase(initial.value);
    return true;
}

FontHandle GetStockObject(StockFont font) {
    State& state = CurrentState();
    return font == StockFont::SystemFixedFont ? state.fixedFont : state.systemFont;
}

BrushHandle GetStockObject(StockBrush brush) { return CurrentState().stockBrushes.at(brush); }

// Like the two overloads below, gives the object selected before, for the caller to put back
// later. An unknown context or object gives an empty handle and changes nothing.
FontHandle SelectObject(DeviceContext dc, FontHandle font) {
    DeviceContextRecord* context = FindContext(dc);
    if (context == nullptr || FindFont(font) == nullptr) return {};
    return std::exchange(context->font, font);
}

BrushHandle SelectObject(DeviceContext dc, BrushHandle brush) {
    DeviceContextRecord* context = FindContext(dc);
    if (context == nullptr || FindBrush(brush) == nullptr) return {};
    return std::exchange(context->brush, brush);
}

BitmapHandle SelectObject(DeviceContext dc, BitmapHandle bitmap) {
    DeviceContextRecord* context = FindContext(dc);
    // A window's context draws on the window's surface, so no bitmap can be selected into it.
    if (context == nullptr || context->window || FindBitmap(bitmap) == nullptr) return {};
    return std::exchange(context->bitmap, bitmap);
}

// Refuses the two stock fonts and a font still selected in some context, which would otherwise
// hold a dead handle.
bool DeleteObject(FontHandle font) {
    State& state = CurrentState();
    if (font == state.systemFont || font == state.fixedFont) return false;
    for (const auto& [value, context] : state.contexts) {
        if (context.font == font) return false;
    }
    return state.fonts.erase(font.value) != 0;
}

// Contexts are searched, window backgrounds are not: a window whose background brush is deleted is
// erased in the window colour by BeginPaint.
bool DeleteObject(BrushHandle brush) {
    State& state = CurrentState();
    BrushRecord* record = FindBrush(brush);
    if (record == nullptr || record->stock) return false;
    for (const auto& [value, context] : state.contexts) {
        if (context.brush == brush) return false;
    }
    state.brushes.erase(brush.value);
    return true;
}

bool DeleteObject(BitmapHandle bitmap) {
    State& state = CurrentState();
    for (const auto& [value, context] : state.contexts) {
        // The initial bitmap is kept even while another is selected, since the program may select
        // it back and DeleteDC removes it.
        if (context.bitmap == bitmap || context.initialBitmap == bitmap) return false;
    }
    return state.bitmaps.erase(bitmap.value) != 0;
}

namespace {

Color FromQColor(const QColor& color) {
    return Rgb(static_cast<unsigned>(color.red()), static_cast<unsigned>(color.green()),
               static_cast<unsigned>(color.blue()));
}

}  // namespace

// The system colours as a Windows colour scheme sets them, taken from the
// desktop's palette: light or dark, the painted windows match the menus
// and edits. The desktop background has no part in the palette.
Color GetSysColor(int index) {
    // Read anew at each call, so the answer follows a change of the desktop's scheme.
    const QPalette palette = QApplication::palette();
    auto role = [&palette](QPalette::ColorRole r, QPalette::ColorGroup group = QPalette::Active) {
        return FromQColor(palette.color(group, r));
    };
    switch (index) {
        case COLOR_SCROLLBAR: return role(QPalette::Button);
        case COLOR_BACKGROUND: return Rgb(0, 128, 128);
        case COLOR_ACTIVECAPTION: return role(QPalette::Highlight);
        case COLOR_INACTIVECAPTION: return role(QPalette::Highlight, QPalette::Inactive);
        case COLOR_MENU: return role(QPalette::Window);
        case COLOR_WINDOW: return role(QPalette::Base);
        case COLOR_WINDOWFRAME: return role(QPalette::WindowText);
        case COLOR_MENUTEXT: return role(QPalette::WindowText);
        case COLOR_WINDOWTEXT: return role(QPalette::Text);
        case COLOR_CAPTIONTEXT: return role(QPalette::HighlightedText);
        case COLOR_HIGHLIGHT: return role(QPalette::Highlight);
        case COLOR_HIGHLIGHTTEXT: return role(QPalette::HighlightedText);
        case COLOR_BTNFACE: return role(QPalette::Button);
        case COLOR_BTNSHADOW: return role(QPalette::Dark);
        case COLOR_GRAYTEXT: return role(QPalette::Text, QPalette::Disabled);
        case COLOR_BTNTEXT: return role(QPalette::ButtonText);
        case COLOR_BTNHIGHLIGHT: return role(QPalette::Light);
        default: return Rgb(0, 0, 0);
    }
}

// The brush belongs to the caller, who frees it with DeleteObject; unlike the stock brushes it is
// not marked as stock.
BrushHandle CreateSolidBrush(Color color) {
    State& state = CurrentState();
    BrushHandle handle{state.NewHandle()};
    state.brushes.emplace(handle.value, BrushRecord{color, false, false});
    return handle;
}

bool FillRect(DeviceContext dc, const Rect& rect, BrushHandle brush) {
    BrushRecord* record = FindBrush(brush);
    if (record == nullptr) return false;
    // Nothing to paint counts as success, and the context is not even looked up.
    if (record->hollow) return true;
    Color color = record->color;
    return Draw(dc, [&](QPainter& painter, DeviceContextRecord&) {
        painter.fillRect(ToQRect(rect), ToQColor(color));
        return ToQRect(rect);
    });
}

Color SetTextColor(DeviceContext dc, Color color) {
    DeviceContextRecord* context = FindContext(dc);
    return context != nullptr ? std::exchange(context->textColor, color) : 0;
}

Color SetBkColor(DeviceContext dc, Color color) {
    DeviceContextRecord* context = FindContext(dc);
    return context != nullptr ? std::exchange(context->backColor, color) : 0;
}

// Gives the former mode, or 0 for an unknown context or mode, in which case the mode stays as it
// was.
int SetBkMode(DeviceContext dc, int mode) {
    DeviceContextRecord* context = FindContext(dc);
    if (context == nullptr || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
    return std::exchange(context->backMode, mode);
}

// Each call gives a bitmap of its own, which the caller deletes; drawing on it does not alter the
// registered resource. An unknown name gives an empty handle.
BitmapHandle LoadBitmap(std::string_view name) {
    State& state = CurrentState();
    auto found = state.bitmapResources.find(name);
    if (found == state.bitmapResources.end()) return {};
    BitmapHandle handle{state.NewHandle()};
    state.bitmaps.emplace(handle.value, found->second.convertToFormat(QImage::Format_RGB32));
    return handle;
}

bool GetObject(BitmapHandle bitmap, BitmapInfo& info) {
    QImage* image = FindBitmap(bitmap);
    if (image == nullptr) return false;
    info = BitmapInfo{image->width(), image->height()};
    return true;
}

bool BitBlt(DeviceContext target, int x, int y, int width, int height, DeviceContext source, int sourceX,
            int sourceY, unsigned rop) {
    return Transfer(target, QRect(x, y, width, height), source, QRect(sourceX, sourceY, width, height), rop);
}

// Width and height scale separately: a 10 by 10 source drawn 20 by 30 is doubled across and
// tripled down.
bool StretchBlt(DeviceContext target, int x, int y, int width, int height, DeviceContext source, int sourceX,
                int sourceY, int sourceWidth, int sourceHeight, unsigned rop) {
    return Transfer(target, QRect(x, y, width, height), source, QRect(sourceX, sourceY, sourceWidth, sourceHeight), rop);
}

// The points are left as they are; the result only tells whether the context exists.
bool DPtoLP(DeviceContext dc, Point*, int) { return FindContext(dc) != nullptr; }

}  // namespace karuno::platform
