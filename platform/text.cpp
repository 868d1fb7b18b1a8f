// Text: the stock fonts and their metrics, and code page 932 text drawn
// in cells (the fixed font) or as Qt lays it out (the system font).

#include "platform/gdi.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/internal/drawing.h"
#include "platform/internal/geometry.h"
#include "platform/internal/qt_text.h"
#include "platform/internal/state.h"
#include "text/sjis_bytes.h"

namespace karuno::platform {
namespace detail {
namespace {

// The fixed font's cell is this many pixels high; a double-byte character
// is a square of two cells.
constexpr int FixedFontPixels = 16;

// Height is ascent plus descent, without the leading between lines. The internal leading is what
// the height exceeds the pixel size by, so 14 + 3 with a 16 pixel font gives 1. A font sized in
// points reports no pixel size; its own height stands in then and the internal leading comes out
// 0.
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
        // One byte takes one cell, so the advance of a digit is the unit every column of fixed
        // text is counted in. At least 1 keeps widths from collapsing to 0.
        measured.averageCharWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('0')));
        measured.maxCharWidth = 2 * measured.averageCharWidth;
    } else {
        // Averaged over the letters, as dialog units are.
        QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        // The string holds 52 letters, so dividing by 26 gives twice the average and the last step
        // halves it, rounding up. With 400 pixels in all: 400 / 26 = 15, (15 + 1) / 2 = 8.
        measured.averageCharWidth = std::max(1, (metrics.horizontalAdvance(letters) / 26 + 1) / 2);
        measured.maxCharWidth = metrics.maxWidth();
    }
    return measured;
}

// Takes IPAGothic when it is installed, otherwise the system's own fixed font with a monospace
// hint. The pixel size is set after that choice, so both are asked for at the same size whatever
// the screen's resolution.
QFont FixedFont() {
    QFont font;
    if (QFontDatabase::families().contains(QStringLiteral("IPAGothic"))) {
        font = QFont(QStringLiteral("IPAGothic"));
    } else {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setStyleHint(QFont::Monospace);
    }
    font.setPixelSize(FixedFontPixels);
    // Kerning would shift glyphs by their neighbours, which has no place in text set out in equal
    // cells.
    font.setKerning(false);
    return font;
}

// The proportional font of dialogs and of the windows' own texts: a
// Japanese one when the system has it.
QFont SystemFont() {
    // The application's font comes back with its own size, which may be in points; MeasureFont
    // allows for that.
    if (!QFontDatabase::families().contains(QStringLiteral("IPAPGothic"))) return QApplication::font();
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPixelSize(FixedFontPixels);
    return font;
}

// The metrics are measured once here and kept with the font, so drawing and measuring work from
// the same numbers. The glyph cache starts empty and is filled by CellGlyphOf as characters are
// first drawn.
FontHandle AddFont(State& state, const QFont& font, bool fixedCells) {
    FontHandle handle{state.NewHandle()};
    state.fonts.emplace(handle.value, FontRecord{font, fixedCells, MeasureFont(font, fixedCells), {}});
    return handle;
}

// One character of code page 932 text: its bytes, and the cells it takes in
// the fixed font.
struct Piece {
    std::string_view bytes;
    int cells = 1;
};

// The pieces are views into `text`, which must outlive them. A character takes as many cells as it
// has bytes: "A" followed by a double-byte character gives pieces of 1 and 2 cells.
std::vector<Piece> Pieces(std::string_view text) {
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Cp932CharacterSize(text, i);
        pieces.push_back(Piece{text.substr(i, length), static_cast<int>(length)});
        i += length;
    }
    return pieces;
}

// In the fixed font the width follows from the byte count alone, control bytes included: three
// bytes at 8 pixels a cell are 24. In any other font the text has to be converted and measured by
// Qt.
int TextWidth(const FontRecord& font, std::string_view text) {
    if (font.fixedCells) return static_cast<int>(text.size()) * font.metrics.averageCharWidth;
    return QFontMetrics(font.font).horizontalAdvance(FromCp932(text));
}

// The character of `bytes` in the fixed font `font`, laid out as drawText
// lays it out: the same glyphs at the same places from its baseline.
const CellGlyph& CellGlyphOf(const FontRecord& font, std::string_view bytes) {
    // The cache key is the character's bytes, the first one highest: 0x41 stays 0x0041, and 0x82
    // 0xA0 becomes 0x82A0. `bytes` must hold at least one byte.
    std::uint16_t key = static_cast<unsigned char>(bytes[0]);
    if (bytes.size() > 1) key = static_cast<std::uint16_t>(key << 8 | static_cast<unsigned char>(bytes[1]));
    // The entry is made before it is known whether the character can be shown, so one that
    // converts to nothing is remembered too and is not converted again.
    auto [at, added] = font.cellGlyphs.try_emplace(key);
    CellGlyph& glyph = at->second;
    if (!added) return glyph;
    glyph.text = FromCp932(bytes);
    if (glyph.text.isEmpty()) return glyph;
    const int room = static_cast<int>(bytes.size()) * font.metrics.averageCharWidth;
    const int advance = QFontMetrics(font.font).horizontalAdvance(glyph.text);
    // Centres a glyph narrower than its cells: 12 pixels in a room of 16 start 2 pixels in. One as
    // wide as the room or wider starts at the left edge.
    glyph.inset = advance < room ? (room - advance) / 2 : 0;
    QTextLayout layout(glyph.text, font.font);
    // Qt gives out glyph runs only for a finished layout, so the line is made between beginLayout
    // and endLayout and the runs are read afterwards.
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    glyph.runs = layout.glyphRuns();
    // The pixels a glyph's outline touches are those its bounding box
    // touches: one inside the cells' rectangle leaves the clip nothing to do.
    const QRectF cells(0, -font.metrics.ascent, room, font.metrics.height);
    // Holds only if the ink of all the character's glyphs lies inside the cells; one glyph
    // reaching out is enough to send the character down DrawLine's clipped path.
    glyph.withinCells = true;
    for (QGlyphRun& run : glyph.runs) {
        QList<QPointF> positions = run.positions();
        // The layout counts from the top of its line. Taking off the line's ascent makes y = 0 the
        // baseline, which is what the `cells` rectangle and DrawLine count from.
        for (QPointF& position : positions) position += QPointF(glyph.inset, -line.ascent());
        run.setPositions(positions);
        const QList<quint32> indexes = run.glyphIndexes();
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            const QRectF ink = run.rawFont().boundingRect(indexes[i]).translated(positions[i]);
            glyph.withinCells = glyph.withinCells && cells.contains(ink);
        }
    }
    return glyph;
}

// The glyphs of one line drawn at once, each face's in one run.
class LineGlyphs {
public:
    // Collects a run under its face, shifted by `at` into the painter's coordinates. The three
    // vectors run in parallel: one index means the same face in each, so they must grow together.
    void Add(const QGlyphRun& run, QPointF at) {
        auto face = std::find_if(faces_.begin(), faces_.end(),
                                 [&](const QGlyphRun& made) { return made.rawFont() == run.rawFont(); });
        if (face == faces_.end()) {
            face = faces_.emplace(faces_.end());
            face->setRawFont(run.rawFont());
            indexes_.emplace_back();
            positions_.emplace_back();
        }
        const std::size_t f = static_cast<std::size_t>(face - faces_.begin());
        indexes_[f] += run.glyphIndexes();
        for (const QPointF& position : run.positions()) positions_[f].push_back(position + at);
    }
    // Called once, after the last Add. The positions are already the painter's, hence the origin
    // of (0, 0). Glyphs come out face by face, not in the order of the text; a line with none
    // draws nothing.
    void Draw(QPainter& painter) {
        for (std::size_t f = 0; f < faces_.size(); ++f) {
            faces_[f].setGlyphIndexes(indexes_[f]);
            faces_[f].setPositions(positions_[f]);
            painter.drawGlyphRun(QPointF(0, 0), faces_[f]);
        }
    }

private:
    std::vector<QGlyphRun> faces_;
    std::vector<QList<quint32>> indexes_;
    std::vector<QList<QPointF>> positions_;
};

// Draws one line of text at (x, y) (its top left) and gives the rectangle
// it covered. `underlined` is the byte index of a mnemonic, or npos.
QRect DrawLine(QPainter& painter, const DeviceContextRecord& context, int x, int y, std::string_view text,
               std::size_t underlined = std::string_view::npos) {
    const FontRecord& font = SelectedFont(context);
    // Measured with TextWidth, as GetTextExtent and DrawText do, so the rectangle handed back
    // agrees with the size callers were told.
    QRect covered(x, y, TextWidth(font, text), font.metrics.height);
    // The whole line's background is filled before the first glyph. Filling cell by cell would cut
    // off ink that the glyph before had already drawn.
    if (context.backMode == OPAQUE) painter.fillRect(covered, ToQColor(context.backColor));
    painter.setFont(font.font);
    painter.setPen(ToQColor(context.textColor));
    // Callers give the top of the line, while Qt places text by its baseline.
    int baseline = y + font.metrics.ascent;
    if (!font.fixedCells) {
        painter.drawText(QPoint(x, baseline), FromCp932(text));
        // npos is larger than any size, so this one test also covers a line without a mnemonic.
        if (underlined < text.size()) {
            int from = x + TextWidth(font, text.substr(0, underlined));
            int to = x + TextWidth(font, text.substr(0, underlined + 1));
            // Both ends of the line are drawn, so a character from 10 up to 18 is underlined from
            // 10 to 17.
            painter.drawLine(from, baseline + 1, std::max(from, to - 1), baseline + 1);
        }
        return covered;
    }
    int cell = font.metrics.averageCharWidth;
    int column = 0;
    std::size_t offset = 0;
    LineGlyphs line;
    std::optional<QLine> underline;
    for (const Piece& piece : Pieces(text)) {
        // Control bytes, a lead byte cut off at the end and pairs that are no
        // character leave their cells blank.
        bool control = piece.bytes.size() == 1 && static_cast<unsigned char>(piece.bytes[0]) < 0x20;
        const CellGlyph* glyph = control ? nullptr : &CellGlyphOf(font, piece.bytes);
        // Each character is placed from its column, never from where the last glyph ended, so
        // rounding cannot add up along the line.
        int left = x + column * cell;
        int room = piece.cells * cell;
        // Glyphs that stay within their cells need no clip and are gathered to be drawn together
        // after the loop.
        if (glyph != nullptr && glyph->withinCells) {
            for (const QGlyphRun& run : glyph->runs) line.Add(run, QPointF(left, baseline));
        } else if (glyph != nullptr && !glyph->text.isEmpty()) {
            // A glyph that reaches out of its cells is drawn at once under its own clip.
            // IntersectClip keeps a clip set earlier, such as DrawText's rectangle, and restore
            // lifts the cell's clip again before the next character.
            painter.save();
            painter.setClipRect(QRect(left, y, room, font.metrics.height), Qt::IntersectClip);
            for (const QGlyphRun& run : glyph->runs) painter.drawGlyphRun(QPointF(left, baseline), run);
            painter.restore();
        }
        // The mnemonic is a byte index, so it is matched against the range of bytes the character
        // covers; npos falls in none.
        if (underlined >= offset && underlined < offset + piece.bytes.size())
            underline = QLine(left, baseline + 1, left + room - 1, baseline + 1);
        // Blank characters advance as well, which keeps the ones after them in their columns.
        column += piece.cells;
        offset += piece.bytes.size();
    }
    line.Draw(painter);
    // Over its character, as when each cell was drawn in turn.
    if (underline) painter.drawLine(*underline);
    return covered;
}

// A DrawText line after its '&' marks are taken out.
struct ShownLine {
    std::string text;
    std::size_t underlined = std::string::npos;
};

// "&File" gives "File" with index 0, and "A&&B" gives "A&B" with no mark. An '&' at the very end
// has nothing to mark and stays in the text. Where several characters are marked, the last one
// wins.
ShownLine TakeOutPrefixes(std::string_view line, bool prefixes) {
    ShownLine shown;
    for (std::size_t i = 0; i < line.size();) {
        if (prefixes && line[i] == '&' && i + 1 < line.size()) {
            ++i;
            // Taken before the character is appended, so the size is the index it is about to have
            // in the shown text.
            if (line[i] != '&') shown.underlined = shown.text.size();
        }
        const std::size_t length = Cp932CharacterSize(line, i);
        shown.text += line.substr(i, length);
        i += length;
    }
    return shown;
}

// Gives at least one line, even for empty text. In single-line mode the breaks are dropped with
// nothing in their place: "a\r\nb" becomes "ab".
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
        // Only a carriage return right before a line feed is dropped; one standing alone stays in
        // the line as a control byte, which the fixed font shows as a blank cell.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n') {
            lines.push_back(line);
            line.clear();
            continue;
        }
        line += text[i];
    }
    // What follows the last line feed is a line even when it is empty, so "a\n" counts as two
    // lines.
    lines.push_back(line);
    return lines;
}

// Breaks a line so that each part fits `width`: after the last blank that
// fits, or between characters when there is none.
std::vector<std::string> BreakWords(const FontRecord& font, const std::string& line, int width) {
    // With 8 pixel cells and a width of 40, "abc defg" needs 64. The prefix "abc d" still fits and
    // its last blank is at 3, so the parts are "abc" and "defg"; the blank itself is dropped.
    std::vector<std::string> parts;
    std::string rest = line;
    while (!rest.empty() && TextWidth(font, rest) > width) {
        std::size_t fits = 0;
        std::size_t lastBlank = std::string::npos;
        for (const Piece& piece : Pieces(rest)) {
            std::size_t next = fits + piece.bytes.size();
            // The whole prefix is measured each time, because in a proportional font the widths of
            // single characters need not add up to that of the text.
            if (TextWidth(font, rest.substr(0, next)) > width) break;
            if (piece.bytes == " ") lastBlank = fits;
            fits = next;
        }
        // A blank at index 0 is no use as a cut, since it would give an empty part. Taking at
        // least the first character makes each round shorten `rest`; without that a width narrower
        // than one character would loop forever.
        std::size_t cut = lastBlank != std::string::npos && lastBlank > 0 ? lastBlank : std::max<std::size_t>(fits, Pieces(rest).front().bytes.size());
        parts.push_back(rest.substr(0, cut));
        std::size_t skip = cut;
        while (skip < rest.size() && rest[skip] == ' ') ++skip;
        rest = rest.substr(skip);
    }
    // Pushed even when empty, so the result has at least one part and an empty line keeps its
    // height.
    parts.push_back(rest);
    return parts;
}

}  // namespace

// Must run before any text is measured or drawn: the system font made here is what SelectedFont
// falls back on.
void CreateStockFonts(State& state) {
    state.systemFont = AddFont(state, SystemFont(), false);
    state.fixedFont = AddFont(state, FixedFont(), true);
}

// A context whose font handle names nothing gets the system font, so callers have a font in any
// case. The reference belongs to the state's table of fonts.
const FontRecord& SelectedFont(const DeviceContextRecord& context) {
    State& state = CurrentState();
    if (const FontRecord* font = FindFont(context.font)) return *font;
    return state.fonts.at(state.systemFont.value);
}

}  // namespace detail

using namespace detail;

// All zeros for a context that does not exist.
TextMetrics GetTextMetrics(DeviceContext dc) {
    DeviceContextRecord* context = FindContext(dc);
    if (context == nullptr) return {};
    return SelectedFont(*context).metrics;
}

// Measures `text` as a single line, just as TextOut draws it: '&' marks and line breaks are not
// treated specially here, unlike in DrawText.
Size GetTextExtent(DeviceContext dc, std::string_view text) {
    DeviceContextRecord* context = FindContext(dc);
    if (context == nullptr) return {};
    const FontRecord& font = SelectedFont(*context);
    return {TextWidth(font, text), font.metrics.height};
}

// `y` is the top of the line, not its baseline. The covered rectangle that DrawLine returns is
// passed on to Draw.
bool TextOut(DeviceContext dc, int x, int y, std::string_view text) {
    return Draw(dc, [&](QPainter& painter, DeviceContextRecord& context) { return DrawLine(painter, context, x, y, text); });
}

// Splits the text into lines, takes out the marks, wraps if asked, and then either measures or
// draws. Returns the height of all the lines, or 0 for an unknown context; the offset of centred
// or bottom text is not part of it.
int DrawText(DeviceContext dc, std::string_view text, Rect& rect, unsigned format) {
    DeviceContextRecord* context = FindContext(dc);
    if (context == nullptr) return 0;
    const FontRecord& font = SelectedFont(*context);
    bool singleLine = (format & DT_SINGLELINE) != 0;
    std::vector<ShownLine> lines;
    for (const std::string& line : SplitLines(text, singleLine)) {
        // The marks go before the wrapping, so that widths are those of the text as shown.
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
    // Only measures: the top left corner stays, right and bottom move to fit the text, and nothing
    // is drawn. With DT_WORDBREAK the width passed in has already decided where the lines break.
    if ((format & DT_CALCRECT) != 0) {
        int widest = 0;
        for (const ShownLine& line : lines) widest = std::max(widest, TextWidth(font, line.text));
        rect.right = rect.left + widest;
        rect.bottom = rect.top + height;
        return height;
    }
    int top = rect.top;
    // A 16 pixel line in a rectangle 30 high starts 7 below its top. Several lines always start at
    // the top.
    if (singleLine && (format & DT_VCENTER) != 0) top = rect.top + (rect.Height() - lineHeight) / 2;
    // Comes second, so DT_BOTTOM wins when both flags are given.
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
            // Text of 40 in a rectangle of 100 starts 30 in. Text wider than the rectangle starts
            // left of it and is cut on both sides, unless DT_NOCLIP is set. DT_RIGHT, tested next,
            // overrides this.
            if ((format & DT_CENTER) != 0) x = rect.left + (rect.Width() - width) / 2;
            if ((format & DT_RIGHT) != 0) x = rect.right - width;
            covered |= DrawLine(painter, drawing, x, y, line.text, line.underlined);
            y += lineHeight;
        }
        // Under the clip nothing outside the rectangle was touched, so only the part inside is
        // reported.
        return clip ? covered.intersected(bounds) : covered;
    });
    return height;
}

}  // namespace karuno::platform
