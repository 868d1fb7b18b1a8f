#include "ui/main_window.h"

#include "browse/searches.h"
#include "indexing/index_selection.h"
#include "resources/resource_ids.h"
#include "search/candidate_index.h"
#include "ui/about_box.h"
#include "ui/box_list.h"
#include "ui/condition_dialog.h"
#include "ui/conflict_merge.h"
#include "ui/folder_watch.h"
#include "ui/index_build_dialog.h"
#include "ui/index_dialog.h"
#include "ui/main_paint.h"
#include "ui/record_changes.h"
#include "ui/record_dialog.h"
#include "ui/record_view.h"
#include "ui/search_all_dialog.h"
#include "ui/toolbar.h"
#include "ui/window_memory.h"
#include "ui/title_find.h"
#include "ui/list_find.h"
#include "ui/list_scroll.h"
#include "ui/stats_window.h"
#include "ui/list_order.h"

namespace karuno::ui {

using namespace platform;
namespace ids = karuno::resources;

namespace {

constexpr unsigned EditRecordKey = VK_F1 + 1;  // F2
constexpr unsigned FindNextKey = VK_F1 + 2;  // F3

void OnCreate(Application& app, WindowHandle window) {
    app.windows.main = window;
    const DeviceContext dc = GetDC(window);
    SelectObject(dc, GetStockObject(SYSTEM_FIXED_FONT));
    const TextMetrics metrics = GetTextMetrics(dc);
    app.metrics.charWidth = metrics.averageCharWidth;
    app.metrics.lineHeight = metrics.height + metrics.externalLeading;
    ReleaseDC(window, dc);
    CreateToolbar(app);
    const Accelerator keys[] = {
        {FCONTROL, 'F', CmdFind},
        {FCONTROL, 'Q', CmdQuit},
        {FCONTROL, 'Z', CmdUndo},
        {FCONTROL, 'N', ids::CmdNewRecord},
        {FCONTROL, 'E', ids::CmdEditRecord},
        {0, EditRecordKey, ids::CmdEditRecord},
        {FCONTROL, 'T', ids::CmdStats},
        {0, FindNextKey, CmdNextMatch},
        {FSHIFT, FindNextKey, CmdPreviousMatch},
    };
    SetAccelerators(window, keys);
    LoadMemoMap(app.engine.memo, app.engine.collection, app.engine.curCategory);
    StartFollowingFolder(app);
}

void GoBack(Application& app) {
    ViewState& view = app.engine.view;
    if (view.viewMode == ViewMode::TitleMode) return;
    if (view.viewMode == ViewMode::ResultMode) {
        view.viewMode = ViewMode::TitleMode;
        ShowToolbar(app, false);
        EndListFind(app);
        app.FullRepaint();
        // Back on the title screen at the category the list was of.
        SetFocus(app.windows.categoryButtons[app.engine.curCategory]);
    } else {
        view.viewMode = ViewMode::ResultMode;
        SaveShownMemo(app);
        app.FullRepaint();
        // Back in the list, whose keys then step through it.
        SetFocus(app.windows.boxList);
    }
}

void RefillList(Application& app, void (*fill)(Engine&)) {
    if (app.engine.view.viewMode == ViewMode::TitleMode) return;
    if (app.engine.view.viewMode == ViewMode::RecordMode) SaveShownMemo(app);
    EndListFind(app);
    fill(app.engine);
    ApplyListScrollRange(app);
    app.FullRepaint();
}

void Search(Application& app, int (*dialog)(Application&), bool (*search)(Engine&, UserInterface&)) {
    if (app.engine.view.viewMode == ViewMode::TitleMode) return;
    if (app.engine.view.viewMode == ViewMode::RecordMode) SaveShownMemo(app);
    if (dialog(app) != 1) return;
    EndListFind(app);
    if (!search(app.engine, app)) return;
    ApplyListScrollRange(app);
    app.FullRepaint();
}

void PageOrStep(Application& app, bool next) {
    switch (app.engine.view.viewMode) {
    case ViewMode::TitleMode:
        break;
    case ViewMode::ResultMode:
        SendMessage(app.windows.boxList, WM_VSCROLL, next ? SB_PAGEDOWN : SB_PAGEUP, 0);
        break;
    case ViewMode::RecordMode:
        if (next)
            ShowNextHit(app);
        else
            ShowPreviousHit(app);
        break;
    }
}

void OnCommand(Application& app, int id, LongParam longParam) {
    // Each command sees the collection folder as it is now, read once for
    // the whole command: files may have come and gone since the last one.
    RereadListing(app.engine.collection);
    switch (id) {
    case ids::CmdBack:
        GoBack(app);
        return;
    case ids::CmdIndex:
        if (RunIndexDialog(app) == 1) {
            RunIndexBuilder(app, BuildMode::PlanMode);
        }
        return;
    case ids::CmdOpenRecord:
        OpenHit(app, static_cast<int>(LowWord(longParam)));
        // What is typed then is the record's memo; the record view's keys
        // reach the main window from the memo box all the same.
        if (app.engine.view.viewMode == ViewMode::RecordMode) FocusMemo(app);
        return;
    case ids::CmdCopy:
        CopySelection(app);
        return;
    case ids::CmdHelp:
        WinHelp(app.windows.main, "KARWIN.HLP", HELP_INDEX, 0);
        return;
    case ids::CmdAbout:
        RunAboutBox(app);
        return;
    case ids::CmdPrev:
        PageOrStep(app, false);
        return;
    case ids::CmdNext:
        PageOrStep(app, true);
        return;
    case ids::CmdSearch:
        Search(app, RunConditionDialog, RunConditionSearch);
        return;
    case ids::CmdToggleOrder:
        if (ReverseListOrder(app)) return;
        if (app.engine.view.viewMode == ViewMode::ResultMode) EndListFind(app);
        if (ToggleListOrder(app.engine)) {
            ApplyListScrollRange(app);
            app.FullRepaint();
        }
        return;
    case ids::CmdNewestFirst:
        RefillList(app, ListNewestFirst);
        return;
    case ids::CmdOldestFirst:
        RefillList(app, ListOldestFirst);
        return;
    case ids::CmdSearchAll:
        Search(app, RunSearchAllDialog, RunWholeTextSearch);
        return;
    case ids::CmdSortList:
        RunSortDialog(app);
        return;
    case ids::CmdStats:
        RunStatsWindow(app);
        return;
    case ids::CmdMergeConflicts:
        RunConflictMerge(app);
        return;
    case CmdFind:
        if (app.engine.view.viewMode == ViewMode::TitleMode)
            FocusTitleFind(app);
        else
            FocusListFind(app);
        return;
    case CmdNextMatch:
        ShowNextMatch(app, true);
        return;
    case CmdPreviousMatch:
        ShowNextMatch(app, false);
        return;
    case CmdQuit:
        PostMessage(app.windows.main, WM_CLOSE, 0, 0);
        return;
    case CmdUndo: {
        // A text box's own undo while it holds the user's typing; past
        // that (and outside the text boxes) the change of the run.
        const WindowHandle focus = GetFocus();
        const bool textBox =
            focus == app.windows.memoEdit || focus == app.listFind.box.Box() || focus == app.titleFind.box.Box();
        if (textBox && (SendMessage(focus, EM_CANUNDO) != 0 || SendMessage(focus, EM_GETMODIFY) != 0))
            SendMessage(focus, EM_UNDO);
        else
            UndoLastChange(app);
        return;
    }
    case ids::CmdNewRecord:
        NewRecord(app);
        return;
    case ids::CmdEditRecord:
        EditRecord(app);
        return;
    case ids::CmdEarlierVersions:
        ShowEarlierVersions(app);
        return;
    default:
        if (OnListFindCommand(app, id)) return;
        if (OnTitleFindCommand(app, id)) return;
        if (id >= ids::CmdCategory && id < ids::CmdCategory + CategoryTotal) OpenCategory(app, id - ids::CmdCategory);
        return;
    }
}

void SendScroll(WindowHandle window, unsigned code) { SendMessage(window, WM_VSCROLL, code, 0); }

void KeyUpInList(Application& app) {
    const ViewState& view = app.engine.view;
    if (view.selectedRow == 1) return;
    if (view.selectedRow - 2 < view.topRow)
        SendScroll(app.windows.boxList, SB_LINEUP);
    else
        MoveSelection(app, -1);
}

void KeyDownInList(Application& app) {
    const ViewState& view = app.engine.view;
    if (view.topRow + app.VisibleRows() < view.selectedRow + 1)
        SendScroll(app.windows.boxList, SB_LINEDOWN);
    else if (view.selectedRow < view.shownCount)
        MoveSelection(app, 1);
}

void OnKeyDown(Application& app, unsigned key) {
    const ViewState& view = app.engine.view;
    const ViewMode mode = view.viewMode;
    const Windows& w = app.windows;
    // Page keys and the arrows act on the list in the result list and on the
    // record's text in record mode.
    const WindowHandle pageTarget = mode == ViewMode::RecordMode ? w.recordEdit : w.boxList;
    if (OnListFindKey(app, key)) return;
    if (OnTitleFindKey(app, key)) return;
    switch (key) {
    case VK_RETURN:
        if (mode == ViewMode::ResultMode && view.selectedRow >= 1 && view.selectedRow <= view.shownCount)
            SendMessage(w.main, WM_COMMAND, ids::CmdOpenRecord, MakeLong(static_cast<unsigned>(view.selectedRow), 0));
        break;
    case VK_ESCAPE:
        if (mode != ViewMode::TitleMode) SendMessage(w.main, WM_COMMAND, ids::CmdBack, 0);
        break;
    case VK_PRIOR:
        if (mode != ViewMode::TitleMode) SendScroll(pageTarget, SB_PAGEUP);
        break;
    case VK_NEXT:
        if (mode != ViewMode::TitleMode) SendScroll(pageTarget, SB_PAGEDOWN);
        break;
    case VK_HOME:
        SendScroll(w.boxList, SB_TOP);
        break;
    case VK_END:
        SendScroll(w.boxList, SB_BOTTOM);
        break;
    case VK_UP:
        if (mode == ViewMode::ResultMode) KeyUpInList(app);
        if (mode == ViewMode::RecordMode) SendScroll(w.recordEdit, SB_LINEUP);
        break;
    case VK_DOWN:
        if (mode == ViewMode::ResultMode) KeyDownInList(app);
        if (mode == ViewMode::RecordMode) SendScroll(w.recordEdit, SB_LINEDOWN);
        break;
    default:
        break;
    }
}

// Closing stores the memo being edited; the quit message then ends the
// message loop, and the window is left to the end of the program.
MessageResult OnClose(Application& app) {
    if (app.engine.view.viewMode == ViewMode::RecordMode) SaveShownMemo(app);
    PostQuitMessage(0);
    return 1;
}

}  // namespace

// On the title screen the keyboard focus is on a category button, the
// first one when none has it, so that Tab, the arrows, Enter and Space
// choose a category. In the other modes a click on a button leaves the
// focus on it, and a mode change may hide the window that had it; the keys
// belong to the main window, so it takes the focus back then.
void KeepKeyboardFocus(Application& app) {
    const WindowHandle focus = GetFocus();
    const Windows& w = app.windows;
    bool onCategory = false;
    for (WindowHandle button : w.categoryButtons) onCategory = onCategory || focus == button;
    if (app.engine.view.viewMode == ViewMode::TitleMode) {
        if (!onCategory && !TitleFindHasFocus(app)) SetFocus(w.categoryButtons[app.engine.curCategory]);
        return;
    }
    bool onButton = onCategory;
    for (WindowHandle button : w.toolbarButtons) onButton = onButton || focus == button;
    if (onButton || (focus && !IsWindowVisible(focus))) SetFocus(w.main);
}

void OpenCategory(Application& app, int category) {
    Engine& engine = app.engine;
    engine.curCategory = category;
    switch (DecideRefresh(engine.collection, category, app)) {
    case RefreshDecision::OpenCategory:
        break;
    case RefreshDecision::RefreshThenOpen:
        RunIndexBuilder(app, BuildMode::RefreshMode);
        break;
    case RefreshDecision::StayOnTitle:
        return;
    }
    ShowToolbar(app, true);
    EndListFind(app);
    OpenCategoryList(engine, category);
    // A large category's whole-text searches read only the records that can
    // match once its candidate index is made, which is done aside.
    app.candidateIndexMaker = MakeCandidateIndexAside(engine.collection, category);
    // With the title screen's find box in use, the category's hits.
    ShowTitleFindHits(app, category);
    // The list has not been placed since the title screen: its rows are
    // those it is about to get.
    ApplyListScrollRange(app, RowsIn(app.metrics, ListHeight(app.metrics)));
    app.FullRepaint();
}

MessageResult MainWndProc(Application& app, WindowHandle window, unsigned message, WordParam wordParam,
                          LongParam longParam) {
    switch (message) {
    case WM_CREATE:
        OnCreate(app, window);
        return 0;
    case WM_SIZE:
        app.metrics.clientWidth = static_cast<int>(LowWord(longParam));
        app.metrics.clientHeight = static_cast<int>(HighWord(longParam));
        app.metrics.topBand = ListFindBand(app);
        return 0;
    case WM_PAINT:
        PaintMainWindow(app, window);
        return 0;
    case WM_DRAWITEM:
        DrawToolbarButton(app, static_cast<unsigned>(wordParam), *reinterpret_cast<const DrawItem*>(longParam));
        return 0;
    case WM_KEYDOWN: {
        const CommandUnderWay command(app);
        OnKeyDown(app, static_cast<unsigned>(wordParam));
        return 0;
    }
    case WM_COMMAND: {
        const CommandUnderWay command(app);
        OnCommand(app, static_cast<int>(wordParam & 0xFFFF), longParam);
        KeepListOrder(app);
        KeepKeyboardFocus(app);
        return 0;
    }
    case WM_SYSCOMMAND:
        if (wordParam == SC_CLOSE) return OnClose(app);
        return DefWindowProc(window, message, wordParam, longParam);
    case WM_CLOSE:
        // A close request from elsewhere ends the program the same way.
        return OnClose(app);
    case WM_TIMER:
        if (wordParam == FolderTimer) FollowFolder(app);
        return 0;
    case WM_FOLDERCHANGED:
        FollowFolder(app);
        return 0;
    case WM_FINDDONE: {
        const CommandUnderWay command(app);
        OnListFindDone(app, static_cast<unsigned>(wordParam));
        KeepListOrder(app);
        return 0;
    }
    case WM_TITLEFINDDONE: {
        const CommandUnderWay command(app);
        OnTitleFindDone(app, static_cast<unsigned>(wordParam));
        KeepListOrder(app);
        return 0;
    }
    case WM_DESTROY:
        if (app.remembersWindow) RememberWindow(app);
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(window, message, wordParam, longParam);
    }
}

}  // namespace karuno::ui
