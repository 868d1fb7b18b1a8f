#include "platform/gdi.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "platform/internal/geometry.h"
#include "platform/internal/qt_text.h"
#include "platform/internal/state.h"

namespace karuno::platform {
namespace detail {
namespace {

// The fixed font's cell is this many pixels high; a double-byte character
// is a square of two cells.
constexpr int FixedFontPixels = 16;

TextMetrics MeasureFont(const QFont& font, bool fixedCells) {
    QFontMetrics metrics(font);
    TextMetrics measured;
    measured.ascent = metrics.ascent();
    measured.descent = metrics.descent();
    measured.height = measured.ascent + measured.descent;
    measured.externalLeading = std::max(0, metrics.leading());
    int pixels = font.pixelSize() > 0 ? font.pixelSize() : measured.height;
    measured.internalLeading = std::max(0, measured.height - pixels);
    if (fixedCells) {
        measured.averageCharWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('0')));
        measured.maxCharWidth = 2 * measured.averageCharWidth;
    } else {
        // Averaged over the letters, as dialog units are.
        QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        measured.averageCharWidth = std::max(1, (metrics.horizontalAdvance(letters) / 26 + 1) / 2);
        measured.maxCharWidth = metrics.maxWidth();
    }
    return measured;
}

QFont FixedFont() {
    QFont font;
    if (QFontDatabase::families().contains(QStringLiteral("IPAGothic"))) {
        font = QFont(QStringLiteral("IPAGothic"));
    } else {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setStyleHint(QFont::Monospace);
    }
    font.setPixelSize(FixedFontPixels);
    font.setKerning(false);
    return font;
}

// The proportional font of dialogs and of the windows' own texts: a
// Japanese one when the system has it.
QFont SystemFont() {
    if (!QFontDatabase::families().contains(QStringLiteral("IPAPGothic"))) return QApplication::font();
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPixelSize(FixedFontPixels);
    return font;
}

FontHandle AddFont(State& state, const QFont& font, bool fixedCells) {
    FontHandle handle{state.NewHandle()};
    state.fonts.emplace(handle.value, FontRecord{font, fixedCells, MeasureFont(font, fixedCells)});
    return handle;
}

QImage* TargetOf(const DeviceContextRecord& context) {
    if (context.window) {
        WindowRecord* window = FindWindowRecord(context.window);
        return window != nullptr ? &window->surface : nullptr;
    }
    return FindBitmap(context.bitmap);
}

void ShowChanges(const DeviceContextRecord& context, const QRect& changed) {
    if (!context.window) return;
    WindowRecord* window = FindWindowRecord(context.window);
    if (window == nullptr) return;
    QWidget* shown = window->kind == WindowKind::Painted ? window->client.data() : window->widget.data();
    if (shown != nullptr) shown->update(changed);
}

// Runs `draw` with a painter on the context's target, clipped as the
// context is; false when the context names nothing to draw on.
bool Draw(DeviceContext dc, const std::function<QRect(QPainter&, DeviceContextRecord&)>& draw) {
    DeviceContextRecord* context = FindContext(dc);
    if (context == nullptr) return false;
    QImage* target = TargetOf(*context);
    if (target == nullptr || target->isNull()) return false;
    QRect changed;
    {
        QPainter painter(target);
        if (context->clipped) painter.setClipRegion(context->clip);
        changed = draw(painter, *context);
    }
    ShowChanges(*context, changed);
    return true;
}

const FontRecord& SelectedFont(const DeviceContextRecord& context) {
    State& state = CurrentState();
    if (const FontRecord* font = FindFont(context.font)) return *font;
    return state.fonts.at(state.systemFont.value);
}

// One character of code page 932 text: its bytes, and the cells it takes in
// the fixed font.
struct Piece {
    std::string_view bytes;
    int cells = 1;
};

std::vector<Piece> Pieces(std::string_view text) {
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < text.size();) {
        bool pair = IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size();
        std::size_t length = pair ? 2 : 1;
        pieces.push_back(Piece{text.substr(i, length), static_cast<int>(length)});
        i += length;
    }
    return pieces;
}

int TextWidth(const FontRecord& font, std::string_view text) {
    if (font.fixedCells) return static_cast<int>(text.size()) * font.metrics.averageCharWidth;
    return QFontMetrics(font.font).horizontalAdvance(FromCp932(text));
}

// Draws one line of text at (x, y) (its top left) and gives the rectangle
// it covered. `underlined` is the byte index of a mnemonic, or npos.
QRect DrawLine(QPainter& painter, const DeviceContextRecord& context, int x, int y, std::string_view text,
               std::size_t underlined = std::string_view::npos) {
    const FontRecord& font = SelectedFont(context);
    QRect covered(x, y, TextWidth(font, text), font.metrics.height);
    if (context.backMode == OPAQUE) painter.fillRect(covered, ToQColor(context.backColor));
    painter.setFont(font.font);
    painter.setPen(ToQColor(context.textColor));
    int baseline = y + font.metrics.ascent;
    if (!font.fixedCells) {
        painter.drawText(QPoint(x, baseline), FromCp932(text));
        if (underlined < text.size()) {
            int from = x + TextWidth(font, text.substr(0, underlined));
            int to = x + TextWidth(font, text.substr(0, underlined + 1));
            painter.drawLine(from, baseline + 1, std::max(from, to - 1), baseline + 1);
        }
        return covered;
    }
    QFontMetrics metrics(font.font);
    int cell = font.metrics.averageCharWidth;
    int column = 0;
    std::size_t offset = 0;
    for (const Piece& piece : Pieces(text)) {
        // Control bytes, a lead byte cut off at the end and pairs that are no
        // character leave their cells blank.
        bool control = piece.bytes.size() == 1 && static_cast<unsigned char>(piece.bytes[0]) < 0x20;
        QString glyph = control ? QString() : FromCp932(piece.bytes);
        int left = x + column * cell;
        int room = piece.cells * cell;
        if (!glyph.isEmpty()) {
            int advance = metrics.horizontalAdvance(glyph);
            int inset = advance < room ? (room - advance) / 2 : 0;
            painter.save();
            painter.setClipRect(QRect(left, y, room, font.metrics.height), Qt::IntersectClip);
            painter.drawText(QPoint(left + inset, baseline), glyph);
            painter.restore();
        }
        if (underlined >= offset && underlined < offset + piece.bytes.size()) {
            painter.drawLine(left, baseline + 1, left + room - 1, baseline + 1);
        }
        column += piece.cells;
        offset += piece.bytes.size();
    }
    return covered;
}

// A DrawText line after its '&' marks are taken out.
struct ShownLine {
    std::string text;
    std::size_t underlined = std::string::npos;
};

ShownLine TakeOutPrefixes(std::string_view line, bool prefixes) {
    ShownLine shown;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (prefixes && line[i] == '&' && i + 1 < line.size()) {
            ++i;
            if (line[i] != '&') shown.underlined = shown.text.size();
        }
        shown.text += line[i];
        if (IsLeadByte(static_cast<unsigned char>(line[i])) && i + 1 < line.size()) shown.text += line[++i];
    }
    return shown;
}

std::vector<std::string> SplitLines(std::string_view text, bool singleLine) {
    std::vector<std::string> lines;
    if (singleLine) {
        std::string joined;
        for (char byte : text) {
            if (byte != '\r' && byte != '\n') joined += byte;
        }
        lines.push_back(joined);
        return lines;
    }
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n') {
            lines.push_back(line);
            line.clear();
            continue;
        }
        line += text[i];
    }
    lines.push_back(line);
    return lines;
}

// Breaks a line so that each part fits `width`: after the last blank that
// fits, or between characters when there is none.
std::vector<std::string> BreakWords(const FontRecord& font, const std::string& line, int width) {
    std::vector<std::string> parts;
    std::string rest = line;
    while (!rest.empty() && TextWidth(font, rest) > width) {
        std::size_t fits = 0;
        std::size_t lastBlank = std::string::npos;
        for (const Piece& piece : Pieces(rest)) {
            std::size_t next = fits + piece.bytes.size();
            if (TextWidth(font, rest.substr(0, next)) > width) break;
            if (piece.bytes == " ") lastBlank = fits;
            fits = next;
        }
        std::size_t cut = lastBlank != std::string::npos && lastBlank > 0 ? lastBlank : std::max<std::size_t>(fits, Pieces(rest).front().bytes.size());
        parts.push_back(rest.substr(0, cut));
        std::size_t skip = cut;
        while (skip < rest.size() && rest[skip] == ' ') ++skip;
        rest = rest.substr(skip);
    }
    parts.push_back(rest);
    return parts;
}

}  // namespace

void CreateStockObjects(State& state) {
    state.systemFont = AddFont(state, SystemFont(), false);
    state.fixedFont = AddFont(state, FixedFont(), true);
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
    BrushHandle hollow{state.NewHandle()};
    state.brushes.emplace(hollow.value, BrushRecord{0, true, true});
    state.stockBrushes[StockBrush::Null] = hollow;
}

QFont FontOf(FontHandle font) {
    if (const FontRecord* record = FindFont(font)) return record->font;
    return QApplication::font();
}

QColor ToQColor(Color color) { return QColor(static_cast<int>(RedOf(color)), static_cast<int>(GreenOf(color)), static_cast<int>(BlueOf(color))); }

namespace {

template <typename Map>
auto* FindIn(Map& map, std::uint32_t value) {
    auto found = map.find(value);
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

DeviceContext AddContext(DeviceContextRecord context) {
    State& state = CurrentState();
    DeviceContext dc{state.NewHandle()};
    if (!context.font) context.font = state.systemFont;
    if (!context.brush) context.brush = state.stockBrushes.at(StockBrush::White);
    state.contexts.emplace(dc.value, context);
    return dc;
}

bool Transfer(DeviceContext target, const QRect& to, DeviceContext source, const QRect& from, unsigned rop) {
    DeviceContextRecord* sourceContext = FindContext(source);
    if (sourceContext == nullptr) return false;
    QImage* sourceImage = TargetOf(*sourceContext);
    if (sourceImage == nullptr || sourceImage->isNull()) return false;
    if (rop != SRCCOPY && rop != SRCAND) return false;
    QImage picture = sourceImage->copy(from);  // the source may be the target
    return Draw(target, [&](QPainter& painter, DeviceContextRecord&) {
        painter.setCompositionMode(rop == SRCAND ? QPainter::RasterOp_SourceAndDestination
                                                 : QPainter::CompositionMode_Source);
        painter.drawImage(to, picture, QRect(QPoint(0, 0), from.size()));
        return to;
    });
}

}  // namespace

DeviceContext BeginPaint(WindowHandle window, PaintStruct& paint) {
    paint = PaintStruct{};
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || !record->Paints()) return {};
    DeviceContextRecord context;
    context.window = window;
    context.clip = record->invalid;
    context.clipped = true;
    paint.paint = FromQRect(record->invalid.boundingRect());
    paint.erase = record->eraseInvalid;
    if (record->eraseInvalid && !record->surface.isNull()) {
        BrushRecord* brush = FindBrush(record->background);
        if (brush == nullptr || !brush->hollow) {
            Color background = brush != nullptr ? brush->color : GetSysColor(COLOR_WINDOW);
            QPainter painter(&record->surface);
            painter.setClipRegion(record->invalid);
            painter.fillRect(record->surface.rect(), ToQColor(background));
        }
    }
    record->invalid = QRegion();
    record->eraseInvalid = false;
    record->paintBegun = true;
    paint.dc = AddContext(context);
    return paint.dc;
}

void EndPaint(WindowHandle window, const PaintStruct& paint) {
    CurrentState().contexts.erase(paint.dc.value);
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) return;
    QWidget* shown = record->kind == WindowKind::Painted ? record->client.data() : record->widget.data();
    if (shown != nullptr) shown->update(ToQRect(paint.paint));
}

DeviceContext GetDC(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) return {};
    DeviceContextRecord context;
    context.window = window;
    return AddContext(context);
}

bool ReleaseDC(WindowHandle, DeviceContext dc) { return CurrentState().contexts.erase(dc.value) != 0; }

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
    if (context == nullptr || context->window || FindBitmap(bitmap) == nullptr) return {};
    return std::exchange(context->bitmap, bitmap);
}

bool DeleteObject(FontHandle font) {
    State& state = CurrentState();
    if (font == state.systemFont || font == state.fixedFont) return false;
    for (const auto& [value, context] : state.contexts) {
        if (context.font == font) return false;
    }
    return state.fonts.erase(font.value) != 0;
}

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
        if (context.bitmap == bitmap || context.initialBitmap == bitmap) return false;
    }
    return state.bitmaps.erase(bitmap.value) != 0;
}

Color GetSysColor(int index) {
    switch (index) {
        case COLOR_SCROLLBAR: return Rgb(192, 192, 192);
        case COLOR_BACKGROUND: return Rgb(0, 128, 128);
        case COLOR_ACTIVECAPTION: return Rgb(0, 0, 128);
        case COLOR_INACTIVECAPTION: return Rgb(128, 128, 128);
        case COLOR_MENU: return Rgb(255, 255, 255);
        case COLOR_WINDOW: return Rgb(255, 255, 255);
        case COLOR_WINDOWFRAME: return Rgb(0, 0, 0);
        case COLOR_MENUTEXT: return Rgb(0, 0, 0);
        case COLOR_WINDOWTEXT: return Rgb(0, 0, 0);
        case COLOR_CAPTIONTEXT: return Rgb(255, 255, 255);
        case COLOR_HIGHLIGHT: return Rgb(0, 0, 128);
        case COLOR_HIGHLIGHTTEXT: return Rgb(255, 255, 255);
        case COLOR_BTNFACE: return Rgb(192, 192, 192);
        case COLOR_BTNSHADOW: return Rgb(128, 128, 128);
        case COLOR_GRAYTEXT: return Rgb(128, 128, 128);
        case COLOR_BTNTEXT: return Rgb(0, 0, 0);
        case COLOR_BTNHIGHLIGHT: return Rgb(255, 255, 255);
        default: return Rgb(0, 0, 0);
    }
}

BrushHandle CreateSolidBrush(Color color) {
    State& state = CurrentState();
    BrushHandle handle{state.NewHandle()};
    state.brushes.emplace(handle.value, BrushRecord{color, false, false});
    return handle;
}

bool FillRect(DeviceContext dc, const Rect& rect, BrushHandle brush) {
    BrushRecord* record = FindBrush(brush);
    if (record == nullptr) return false;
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

int SetBkMode(DeviceContext dc, int mode) {
    DeviceContextRecord* context = FindContext(dc);
    if (context == nullptr || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
    return std::exchange(context->backMode, mode);
}

TextMetrics GetTextMetrics(DeviceContext dc) {
    DeviceContextRecord* context = FindContext(dc);
    if (context == nullptr) return {};
    return SelectedFont(*context).metrics;
}

Size GetTextExtent(DeviceContext dc, std::string_view text) {
    DeviceContextRecord* context = FindContext(dc);
    if (context == nullptr) return {};
    const FontRecord& font = SelectedFont(*context);
    return {TextWidth(font, text), font.metrics.height};
}

bool TextOut(DeviceContext dc, int x, int y, std::string_view text) {
    return Draw(dc, [&](QPainter& painter, DeviceContextRecord& context) { return DrawLine(painter, context, x, y, text); });
}

int DrawText(DeviceContext dc, std::string_view text, Rect& rect, unsigned format) {
    DeviceContextRecord* context = FindContext(dc);
    if (context == nullptr) return 0;
    const FontRecord& font = SelectedFont(*context);
    bool singleLine = (format & DT_SINGLELINE) != 0;
    std::vector<ShownLine> lines;
    for (const std::string& line : SplitLines(text, singleLine)) {
        ShownLine shown = TakeOutPrefixes(line, (format & DT_NOPREFIX) == 0);
        if ((format & DT_WORDBREAK) != 0 && !singleLine) {
            for (std::string& part : BreakWords(font, shown.text, rect.Width())) {
                lines.push_back(ShownLine{std::move(part), std::string::npos});
            }
            if (shown.underlined != std::string::npos) lines[lines.size() - 1].underlined = std::string::npos;
        } else {
            lines.push_back(std::move(shown));
        }
    }
    int lineHeight = font.metrics.height;
    int height = lineHeight * static_cast<int>(lines.size());
    if ((format & DT_CALCRECT) != 0) {
        int widest = 0;
        for (const ShownLine& line : lines) widest = std::max(widest, TextWidth(font, line.text));
        rect.right = rect.left + widest;
        rect.bottom = rect.top + height;
        return height;
    }
    int top = rect.top;
    if (singleLine && (format & DT_VCENTER) != 0) top = rect.top + (rect.Height() - lineHeight) / 2;
    if (singleLine && (format & DT_BOTTOM) != 0) top = rect.bottom - lineHeight;
    QRect bounds = ToQRect(rect);
    bool clip = (format & DT_NOCLIP) == 0;
    Draw(dc, [&](QPainter& painter, DeviceContextRecord& drawing) {
        if (clip) painter.setClipRect(bounds, Qt::IntersectClip);
        QRect covered;
        int y = top;
        for (const ShownLine& line : lines) {
            int width = TextWidth(font, line.text);
            int x = rect.left;
            if ((format & DT_CENTER) != 0) x = rect.left + (rect.Width() - width) / 2;
            if ((format & DT_RIGHT) != 0) x = rect.right - width;
            covered |= DrawLine(painter, drawing, x, y, line.text, line.underlined);
            y += lineHeight;
        }
        return clip ? covered.intersected(bounds) : covered;
    });
    return height;
}

BitmapHandle LoadBitmap(std::string_view name) {
    State& state = CurrentState();
    auto found = state.bitmapResources.find(name);
    if (found == state.bitmapResources.end()) return {};
    BitmapHandle handle{state.NewHandle()};
    state.bitmaps.emplace(handle.value, found->second.convertToFormat(QImage::Format_RGB32));
    return handle;
}

BitmapHandle CreateCompatibleBitmap(DeviceContext, int width, int height) {
    State& state = CurrentState();
    if (width <= 0 || height <= 0) return {};
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return {};
    image.fill(Qt::black);
    BitmapHandle handle{state.NewHandle()};
    state.bitmaps.emplace(handle.value, std::move(image));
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

bool StretchBlt(DeviceContext target, int x, int y, int width, int height, DeviceContext source, int sourceX,
                int sourceY, int sourceWidth, int sourceHeight, unsigned rop) {
    return Transfer(target, QRect(x, y, width, height), source, QRect(sourceX, sourceY, sourceWidth, sourceHeight), rop);
}

bool DPtoLP(DeviceContext dc, Point*, int) { return FindContext(dc) != nullptr; }

}  // namespace karuno::platform
