/*
 * Paints the hit list, scrolls it, and turns mouse input into scrolling or an open command.
 * BoxListWndProc hands the messages to helpers that share the view state: hits are numbered from
 * 1, and topRow is the number of hits above the window, so hit topRow + 1 stands at the top.
 * Painting reads that state, while scrolling and MoveSelection change it and then repaint. Wheel
 * turns come back as WM_VSCROLL messages, so ScrollList does the work for them too.
 */
#include "ui/box_list.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "views/row_text.h"

namespace karuno::ui {

using namespace platform;

namespace {

void SetColours(DeviceContext dc, bool selected) {
    SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
}

// One row: the start of the hit's record through the open data file. Gives
// the row's text as assistive technology reads it.
std::string PaintRow(Application& app, DeviceContext dc, int hitNumber, int y) {
    // A character width of 0 gives 0 columns instead of a division by zero; a list 640 wide with
    // characters 8 wide has 80.
    const int columns = app.metrics.charWidth > 0 ? app.metrics.listWidth / app.metrics.charWidth : 0;
    Engine& engine = app.engine;
    const RowText row = HitRowText(engine.openData, engine.collection, engine.curCategory, hitNumber,
                                   HitRecord(engine.hits, hitNumber), columns);
    TextOut(dc, 0, y, row.left);
    // The right part starts rightColumn cells before the right edge: width 640, cells of 8 and
    // rightColumn 10 put it at x = 560.
    TextOut(dc, app.metrics.listWidth - row.rightColumn * app.metrics.charWidth, y, row.right);
    // The blanks that pad the left part are dropped from the spoken text; a left part of nothing
    // but blanks counts as empty.
    const std::size_t end = row.left.find_last_not_of(' ');
    return (end == std::string::npos ? std::string() : row.left.substr(0, end + 1)) + " " + row.right;
}

void PaintList(Application& app, WindowHandle window) {
    PaintStruct paint;
    const DeviceContext dc = BeginPaint(window, paint);
    SelectObject(dc, GetStockObject(SYSTEM_FIXED_FONT));
    const ViewState& view = app.engine.view;
    const HitList& hits = app.engine.hits;
    const int lineHeight = app.metrics.lineHeight;
    const int category = app.engine.curCategory;
    // With an unknown category no row is read, but the paint is still begun and ended, and an
    // empty list is reported.
    const bool categoryKnown = category >= 0 && category < CategoryTotal;
    std::vector<std::string> rows;
    int selected = -1;
    if (categoryKnown && hits.hitCount != 0 && lineHeight > 0) {
        // With topRow 0 and 20 visible rows this paints hits 1 to 21, one row past the visible
        // count.
        const int first = std::max(view.topRow + 1, 1);
        const int last = view.topRow + app.VisibleRows() + 1;
        const int capacity = static_cast<int>(HitCapacity(hits));
        for (int n = first; n <= last && n <= capacity; ++n) {
            // Hit n sits in slot n - 1, and the first slot without a record ends the list.
            if (hits.slotNumbers[n - 1] == NoRecord) break;
            SetColours(dc, n == view.selectedRow);
            // This is an index into rows, not a hit number; it stays -1 when the selected hit is
            // outside the painted range.
            if (n == view.selectedRow) selected = static_cast<int>(rows.size());
            rows.push_back(PaintRow(app, dc, n, (n - view.topRow - 1) * lineHeight));
        }
    }
    EndPaint(window, paint);
    SetAccessibleList(window, rows, selected, lineHeight);
    // What a benchmark timing the list from outside checks it timed.
    SetPaintTraceNote(window, "rows=" + std::to_string(view.shownCount));
}

// The cases set inc, the wished change of topRow, and move the selection where needed; the common
// end limits inc and scrolls.
void ScrollList(Application& app, unsigned code, int thumbPosition) {
    ViewState& view = app.engine.view;
    const WindowHandle list = app.windows.boxList;
    const int visible = app.VisibleRows();
    const int shown = view.shownCount;
    int inc = 0;
    switch (code) {
    case SB_LINEUP:
        inc = -1;
        // MoveSelection repaints while topRow still has its old value, so its bands fit the pixels
        // that ScrollWindow shifts afterwards.
        if (view.selectedRow != 1) MoveSelection(app, -1);
        break;
    case SB_LINEDOWN:
        // Once the last hit is in view, neither topRow nor the selection moves: with 50 hits and
        // 20 visible, from topRow 30 on.
        if (view.topRow + visible < shown) {
            inc = 1;
            MoveSelection(app, 1);
        }
        break;
    case SB_PAGEUP:
        inc = -std::max(1, visible);
        // The selection moves only if it stays at 1 or more; with 20 visible, row 15 keeps its
        // place.
        if (visible < view.selectedRow) view.selectedRow = static_cast<std::int16_t>(view.selectedRow - visible);
        InvalidateRect(list, nullptr, true);
        break;
    case SB_PAGEDOWN:
        // The loop below shortens the step so that the last page ends at the last hit: 50 hits, 20
        // visible and topRow 25 leave inc 5.
        inc = std::max(1, visible);
        view.selectedRow = static_cast<std::int16_t>(view.selectedRow + visible);
        while (shown - visible < view.topRow + inc) --inc;
        view.selectedRow = static_cast<std::int16_t>(std::min<int>(view.selectedRow, shown));
        InvalidateRect(list, nullptr, true);
        break;
    case SB_THUMBTRACK:
        inc = thumbPosition - view.topRow;
        break;
    case SB_TOP:
        inc = -view.topRow;
        view.selectedRow = 1;
        InvalidateRect(list, nullptr, true);
        break;
    case SB_BOTTOM:
        inc = shown - view.topRow - visible;
        view.selectedRow = static_cast<std::int16_t>(shown);
        InvalidateRect(list, nullptr, true);
        break;
    default:  // SB_THUMBPOSITION (the thumb's release) and SB_ENDSCROLL
        break;
    }
    // Keeps topRow between 0 and shown. A list shorter than the window can bring a negative inc
    // here, which becomes 0 when topRow is 0.
    inc = std::max<int>(-view.topRow, std::min(inc, shown - view.topRow));
    if (inc == 0) return;
    // topRow must change before UpdateWindow, because PaintList works out the rows from it.
    view.topRow = static_cast<std::int16_t>(view.topRow + inc);
    ScrollWindow(list, 0, -inc * app.metrics.lineHeight);
    SetScrollPos(list, SB_VERT, view.topRow, true);
    UpdateWindow(list);
}

void OpenRowUnderMouse(Application& app, LongParam longParam) {
    ViewState& view = app.engine.view;
    if (app.metrics.lineHeight <= 0) return;
    const unsigned y = HighWord(longParam);
    // With rows 16 high and topRow 10, a click at y = 40 gives 2 + 10 + 1 = hit 13.
    const int hit = static_cast<int>(y) / app.metrics.lineHeight + view.topRow + 1;
    if (hit > view.shownCount) return;
    view.currentHit = static_cast<std::uint16_t>(hit);
    SendMessage(app.windows.main, WM_COMMAND, resources::CmdOpenRecord, MakeLong(static_cast<unsigned>(hit), 0));
}

// Each whole notch of the wheel is three line scrolls, so that the
// selection moves with the rows as with the arrow keys; parts of a notch
// (high-resolution wheels, touchpads) add up until they make one.
void TurnWheel(Application& app, int delta) {
    constexpr int LinesPerNotch = 3;
    app.wheelRemainder += delta;
    // With a WHEEL_DELTA of 120, a sum of 300 makes two notches and keeps 60 for the next message.
    while (app.wheelRemainder >= WHEEL_DELTA || app.wheelRemainder <= -WHEEL_DELTA) {
        const bool up = app.wheelRemainder > 0;
        app.wheelRemainder += up ? -WHEEL_DELTA : WHEEL_DELTA;
        for (int i = 0; i < LinesPerNotch; ++i)
            SendMessage(app.windows.boxList, WM_VSCROLL, up ? SB_LINEUP : SB_LINEDOWN, 0);
    }
}

}  // namespace

void InvalidateSelection(Application& app) {
    const ViewState& view = app.engine.view;
    const int lineHeight = app.metrics.lineHeight;
    // With topRow 10, selectedRow 12 and rows 16 high, the band runs from y = 16 to 48.
    const Rect band{0, (view.selectedRow - view.topRow - 1) * lineHeight, app.metrics.listWidth,
                    (view.selectedRow - view.topRow + 1) * lineHeight};
    InvalidateRect(app.windows.boxList, &band, true);
}

void MoveSelection(Application& app, int delta) {
    // The old band must be marked before selectedRow changes, since it is computed from it. delta
    // is not limited here, so the caller has to keep the result in range.
    InvalidateSelection(app);
    app.engine.view.selectedRow = static_cast<std::int16_t>(app.engine.view.selectedRow + delta);
    InvalidateSelection(app);
    UpdateWindow(app.windows.boxList);
}

MessageResult BoxListWndProc(Application& app, WindowHandle window, unsigned message, WordParam wordParam,
                             LongParam longParam) {
    switch (message) {
    case WM_CREATE:
        app.engine.view.selectedRow = 1;
        app.engine.view.topRow = 0;
        return 0;
    case WM_SIZE:
        app.metrics.listWidth = static_cast<int>(LowWord(longParam));
        app.metrics.listHeight = static_cast<int>(HighWord(longParam));
        return 0;
    case WM_PAINT:
        PaintList(app, window);
        return 0;
    case WM_VSCROLL:
        // The whole of wordParam is the scroll code; the thumb position comes in the low word of
        // longParam.
        ScrollList(app, static_cast<unsigned>(wordParam), static_cast<int>(LowWord(longParam)));
        return 0;
    case WM_LBUTTONDOWN:
        OpenRowUnderMouse(app, longParam);
        return 0;
    case WM_KEYDOWN:
        SendMessage(app.windows.main, WM_KEYDOWN, wordParam, longParam);
        return 0;
    case WM_MOUSEWHEEL:
        // The cast restores the sign: without it a turn of -120 would read as 65416.
        TurnWheel(app, static_cast<std::int16_t>(HighWord(static_cast<std::intptr_t>(wordParam))));
        return 0;
    default:
        return DefWindowProc(window, message, wordParam, longParam);
    }
}

}  // namespace karuno::ui
