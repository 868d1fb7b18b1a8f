/*
 * Lays out and draws the main window for the view's current mode. PaintMainWindow first takes the
 * top band's height from ListFindBand, since the result and record painters measure from it, then
 * runs the painter of the mode, places the two find boxes and updates the menu. The painters also
 * move, show and hide child windows, so a change of viewMode reaches the screen through a full
 * repaint.
 */
#include "ui/main_paint.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "collection/memo_store.h"
#include "ui/empty_collection.h"
#include "ui/list_find.h"
#include "ui/menu_state.h"
#include "ui/toolbar.h"
#include "views/status_line.h"
#include "ui/title_find.h"

namespace karuno::ui {

using namespace platform;

namespace {

// Shift_JIS bytes, in which a character's second byte can be plain ASCII: the @ after \x81 is half
// of a wide space, as the y and z in CategoryHeading are halves of its brackets.
constexpr const char* TitleLines[3] = {
    "Z\x81@I\x81@V\x81@U\x81@V\x81@I\x81@(V0.70)",  // Z　I　V　U　V　I　(V0.70)
    "for MS-Windows",
    "Linux \x94\xC5 (Qt 6)",  // Linux 版 (Qt 6)
};
constexpr const char* CategoryHeading = "\x81y%s\x81z";  // 【%s】
constexpr const char* YearHeader = "\x94N";              // 年
constexpr const char* KindAndPlaceHeader = "\x95\xAA\x96\xEC \x8F\xEA\x8F\x8A";  // 分野 場所
constexpr const char* SerialHeader = "Serial";
constexpr const char* MemoLabel = "Memo:";

void PaintTitleMode(Application& app, DeviceContext dc) {
    const Metrics& m = app.metrics;
    ShowWindow(app.windows.boxList, SW_HIDE);
    // The layout goes by sevenths of the height. At 700 a step is 100: the title lines start at
    // 50, 150 and 250, the first button row at 400, and the row that buttonsEnd reckons with at
    // 600.
    const int step = m.clientHeight / 7;
    for (int k = 0; k < 3; ++k) {
        const int y = step / 2 + k * step;
        Rect band{0, y, m.clientWidth, y + m.lineHeight};
        DrawText(dc, TitleLines[k], band, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    }
    for (int i = 0; i < CategoryTotal; ++i) {
        // Even categories stand left of the middle, odd ones right. A button is 25 characters
        // wide, so the left column ends 5 characters before the middle, as far as the right one
        // starts after it.
        const int x = i % 2 == 0 ? m.clientWidth / 2 - 30 * m.charWidth : m.clientWidth / 2 + 5 * m.charWidth;
        const WindowHandle button = app.windows.categoryButtons[i];
        MoveWindow(button, x, (i / 2 + 4) * step, 25 * m.charWidth, (3 * m.lineHeight) / 2, true);
        ShowWindow(button, SW_SHOW);
    }
    // Under the buttons: which folder is read and how to fill it, when it
    // is empty; the conflict copies of syncing tools, when there are any.
    // Half a line below the buttons where there is room, closer in a short
    // window, so that the last line is whole.
    std::vector<std::string> lines;
    if (CollectionIsEmpty(app.engine.collection)) lines = EmptyCollectionNote(app.engine.collection.dataDir);
    // Added last, so that the loop below leaves y just under this line, where the merge button
    // goes.
    if (!app.conflictNote.empty()) lines.push_back(app.conflictNote);
    const int buttonsEnd = 6 * step + (3 * m.lineHeight) / 2;
    // At a height of 480 with lines of 16, buttonsEnd is 432: two lines leave 16 and get the full
    // gap of 8, three leave 0 and get none. A negative room also counts as 0.
    const int room = m.clientHeight - buttonsEnd - static_cast<int>(lines.size()) * m.lineHeight;
    int y = buttonsEnd + std::clamp(room, 0, m.lineHeight / 2);
    for (const std::string& line : lines) {
        Rect band{0, y, m.clientWidth, y + m.lineHeight};
        DrawText(dc, line, band, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
        y += m.lineHeight;
    }
    // The conflict copies' line has the button that merges them below it.
    if (!app.conflictNote.empty()) {
        const int width = 26 * m.charWidth;
        MoveWindow(app.windows.mergeButton, (m.clientWidth - width) / 2, y + 2, width, (3 * m.lineHeight) / 2, true);
    }
    // Outside the condition above, so that the button goes away once the note is empty.
    ShowWindow(app.windows.mergeButton, app.conflictNote.empty() ? SW_HIDE : SW_SHOW);
}

void PaintResultMode(Application& app, DeviceContext dc) {
    const Metrics& m = app.metrics;
    const ViewState& view = app.engine.view;
    for (WindowHandle button : app.windows.categoryButtons) ShowWindow(button, SW_HIDE);
    ShowWindow(app.windows.mergeButton, SW_HIDE);
    // Starts one line below the top band; that line holds the headings drawn further down.
    MoveWindow(app.windows.boxList, 4, m.topBand + m.lineHeight, m.clientWidth - 8, ListHeight(m), true);
    ShowWindow(app.windows.recordEdit, SW_HIDE);
    ShowWindow(app.windows.memoEdit, SW_HIDE);
    ShowWindow(app.windows.boxList, SW_SHOW);

    const int category = app.engine.curCategory;
    char text[64];
    std::snprintf(text, sizeof text, CategoryHeading, Categories[category].displayName);
    TextOut(dc, 4, m.topBand, text);
    // Categories 0 to 2 get the year heading, 3 the kind and place, and higher ones Serial alone.
    // The columns are measured back from listWidth.
    if (category <= 2) TextOut(dc, m.listWidth - 11 * m.charWidth, m.topBand, YearHeader);
    if (category == 3) TextOut(dc, m.listWidth - 18 * m.charWidth, m.topBand, KindAndPlaceHeader);
    TextOut(dc, m.listWidth - 6 * m.charWidth, m.topBand, SerialHeader);

    TileToolbarStrip(app, dc);
    TextOut(dc, 0, m.clientHeight - m.lineHeight, StatusLineText(view) + app.listFind.note);
}

void PaintRecordMode(Application& app, DeviceContext dc) {
    const Metrics& m = app.metrics;
    const Windows& w = app.windows;
    const int memoHeight = (3 * m.lineHeight) / 2;
    // The height makes the text end at clientHeight - memoHeight - 4, two pixels above the memo
    // box, whatever topBand is.
    MoveWindow(w.recordEdit, 4, m.topBand + 2, m.clientWidth - 8, m.clientHeight - (m.topBand + 6) - memoHeight, true);
    ShowWindow(w.recordEdit, SW_SHOW);
    const FontHandle fixedFont = GetStockObject(SYSTEM_FIXED_FONT);
    SendMessage(w.recordEdit, WM_SETFONT, fixedFont.value, 1);
    SendMessage(w.memoEdit, WM_SETFONT, fixedFont.value, 1);
    // The seven characters on the left leave room for MemoLabel, which is drawn in the main window
    // itself.
    MoveWindow(w.memoEdit, 7 * m.charWidth + 4, m.clientHeight - memoHeight - 2, m.clientWidth - 7 * m.charWidth - 8,
               memoHeight, true);
    ShowWindow(w.memoEdit, SW_SHOW);
    ShowWindow(w.boxList, SW_HIDE);
    ShowWindow(w.mergeButton, SW_HIDE);
    SendMessage(w.memoEdit, EM_LIMITTEXT, MemoTextMax);
    TileToolbarStrip(app, dc);
    TextOut(dc, 4, m.clientHeight - memoHeight, MemoLabel);
}

}  // namespace

void PaintMainWindow(Application& app, WindowHandle window) {
    PaintStruct paint;
    // Laid out for the width the window has now.
    app.metrics.topBand = ListFindBand(app);
    const DeviceContext dc = BeginPaint(window, paint);
    switch (app.engine.view.viewMode) {
    case ViewMode::TitleMode:
        PaintTitleMode(app, dc);
        break;
    case ViewMode::ResultMode:
        PaintResultMode(app, dc);
        break;
    case ViewMode::RecordMode:
        PaintRecordMode(app, dc);
        break;
    }
    EndPaint(window, paint);
    // Called in every mode, since the list's find box must also be hidden on the title screen.
    PlaceListFind(app);
    PlaceTitleFind(app);
    UpdateMenuState(app);
}

}  // namespace karuno::ui
