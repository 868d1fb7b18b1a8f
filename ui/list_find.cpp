#include "ui/list_find.h"

#include "browse/browse_list.h"
#include "resources/resource_ids.h"
#include "search/search_conditions.h"
#include "ui/application.h"
#include "ui/find_search.h"
#include "ui/record_view.h"
#include "ui/toolbar.h"
#include "views/query_message.h"

namespace karuno::ui {

using namespace platform;

namespace {

constexpr const char* FindBoxName =
    "\x82\xB7\x82\xD7\x82\xC4\x82\xCC\x83\x52\x83\x81\x83\x93\x83\x67\x82\xF0\x8C\x9F\x8D\xF5";  // すべてのコメントを検索
constexpr int BoxCells = 24;  // the text box's width in characters
constexpr int GapAfterToolbar = 8;
constexpr int MinBoxCells = 8;
constexpr int MinBesideCells = 12;  // the box beside the toolbar; narrower, it takes a row of its own
constexpr int RowMargin = 4;  // around the find box's own row
constexpr const char* StrongCaption = "\x8B\xAD";   // 強
constexpr const char* WithWord = " \x82\xC5 ";       // " で "
constexpr const char* CountWord = "\x8C\x8F";        // 件

// Says `note` after the status line's counts, where it was not said yet.
void SetNote(Application& app, std::string note) {
    ListFind& find = app.listFind;
    if (find.note == note) return;
    find.note = std::move(note);
    const Metrics& m = app.metrics;
    const Rect statusLine{0, m.clientHeight - m.lineHeight, m.clientWidth, m.clientHeight};
    InvalidateRect(app.windows.main, &statusLine, true);
    UpdateWindow(app.windows.main);
}

// The list replaces the record view: the memo being typed is stored first.
void LeaveRecordView(Application& app) {
    if (app.engine.view.viewMode == ViewMode::RecordMode) SaveShownMemo(app);
}

void ShowList(Application& app) {
    const ViewState& view = app.engine.view;
    SetScrollRange(app.windows.boxList, SB_VERT, 0, view.shownCount - app.VisibleRows(), false);
    SetScrollPos(app.windows.boxList, SB_VERT, view.topRow, false);
    app.FullRepaint();
}

void ShowSaved(Application& app, const SavedList& saved) {
    LeaveRecordView(app);
    app.listFind.note.clear();
    app.engine.hits = saved.hits;
    app.engine.view = saved.view;
    app.engine.view.viewMode = ViewMode::ResultMode;
    app.engine.listQuery = saved.query;
    ShowList(app);
}

// The list's rows and the status line anew, the rest of the window as it
// is: all that a key's hits change while the list shows.
void ShowRows(Application& app) {
    const ViewState& view = app.engine.view;
    const WindowHandle list = app.windows.boxList;
    SetScrollRange(list, SB_VERT, 0, view.shownCount - app.VisibleRows(), false);
    SetScrollPos(list, SB_VERT, view.topRow, true);
    InvalidateRect(list, nullptr, true);
    const Metrics& m = app.metrics;
    const Rect statusLine{0, m.clientHeight - m.lineHeight, m.clientWidth, m.clientHeight};
    InvalidateRect(app.windows.main, &statusLine, true);
    UpdateWindow(app.windows.main);
    UpdateWindow(list);
}

// The hits of a search, as the whole-text command leaves the list.
void ShowFound(Application& app, const FindResult& result) {
    const bool listShown = app.engine.view.viewMode == ViewMode::ResultMode;
    LeaveRecordView(app);
    Engine& engine = app.engine;
    ShowFoundHits(engine, result.hits[static_cast<std::size_t>(engine.curCategory)],
                  ListQuery{ListQuery::Kind::WholeText, app.listFind.search.requested, {}}, result.lastFile);
    // What is typed meanwhile may be no query: the note then still says why.
    ListFind& find = app.listFind;
    if (TypedQuery(find.box, ListFindOptions, engine.curCategory)) find.note.clear();
    if (listShown)
        ShowRows(app);
    else
        ShowList(app);
}

// Nothing found, but the strong fold finds some: "強 で 142件".
void ShowStrongCount(Application& app, std::size_t count) {
    ListFind& find = app.listFind;
    if (count == 0 || !TypedQuery(find.box, ListFindOptions, app.engine.curCategory)) return;
    SetNote(app, std::string(StrongCaption) + WithWord + std::to_string(count) + CountWord);
}

void OnTyped(Application& app) {
    ListFind& find = app.listFind;
    Engine& engine = app.engine;
    ViewState& view = engine.view;
    if (view.viewMode == ViewMode::TitleMode) return;
    const std::optional<WholeTextQuery> typed = TypedQuery(find.box, ListFindOptions, engine.curCategory);
    // Not a query yet (a phrase still open, a sign the language has not):
    // the list stays as it is, and the status line says why.
    if (!typed) {
        if (const auto error = TypedQueryError(find.box, ListFindOptions, engine.curCategory))
            SetNote(app, QueryErrorText(find.box.Text(), *error));
        return;
    }
    SetNote(app, {});
    const WholeTextQuery query = WithRomajiWords(app, find.box, ListFindOptions, *typed);
    if (!find.active && !query.query) return;
    // The list is about to change.
    if (view.viewMode == ViewMode::RecordMode) {
        LeaveRecordView(app);
        view.viewMode = ViewMode::ResultMode;
        app.FullRepaint();
    }
    if (!find.active) {
        find.before = SavedList{engine.hits, view, app.engine.listQuery};
        // The folder as this command read it, for every search of the box.
        find.listing = std::make_shared<const CollectionListing>(engine.collection.listing);
        find.active = true;
    }
    if (!query.query) {
        // Emptied: the list as it was, until something is typed again.
        StopFindSearch(find.search);
        ShowSaved(app, find.before);
        return;
    }
    StartFindSearch(find.search, FindRequest{engine.collection, find.listing, engine.curCategory, query, true});
}

// Shows the result of the newest search now, waiting for it if need be.
void FinishSearch(Application& app) {
    if (const std::optional<FindResult> result = WaitForFoundResult(app.listFind.search)) ShowFound(app, *result);
}

}  // namespace

void CreateListFind(Application& app) {
    ListFind& find = app.listFind;
    find.box.Create(app.windows.main, FindBoxId, FindBoxName, FindOptions(ListFindOptions));
    // As in the whole-text dialog: what a slot cannot hold is refused, with
    // a beep, never cut off without a sign.
    SendMessage(find.box.Box(), EM_LIMITTEXT, PatternMax);
    CreateFindSearch(find.search, app.windows.main, WM_FINDDONE);
}

namespace {

int FindRowHeight(const Metrics& m) { return std::min(ToolbarHeight - 4, m.lineHeight + 8); }

// The text box's width right of the toolbar: BoxCells characters, or what
// the options leave of the window's width.
int BoxWidthBesideToolbar(const Application& app) {
    const Metrics& m = app.metrics;
    const int x = ToolbarButtonTotal * ToolbarButtonWidth + GapAfterToolbar;
    return std::min(BoxCells * m.charWidth, m.clientWidth - x - app.listFind.box.RowWidth(0, m.charWidth) - RowMargin);
}

// Whether the find box, at least MinBesideCells wide, and its options fit
// whole right of the toolbar.
bool FitsBesideToolbar(const Application& app) {
    return BoxWidthBesideToolbar(app) >= MinBesideCells * app.metrics.charWidth;
}

}  // namespace

int ListFindBand(const Application& app) {
    if (FitsBesideToolbar(app)) return ToolbarHeight;
    // A second strip of the toolbar's height, so that the wall's tiles
    // cover the band exactly and the heading below it stays clear.
    return 2 * ToolbarHeight;
}

void PlaceListFind(Application& app) {
    ListFind& find = app.listFind;
    if (app.engine.view.viewMode == ViewMode::TitleMode) {
        find.box.Show(false);
        return;
    }
    const Metrics& m = app.metrics;
    const int height = FindRowHeight(m);
    if (FitsBesideToolbar(app)) {
        find.box.Place(ToolbarButtonTotal * ToolbarButtonWidth + GapAfterToolbar, (ToolbarHeight - height) / 2,
                       BoxWidthBesideToolbar(app), height, m.charWidth);
    } else {
        // A row of its own under the toolbar, the box taking what the
        // options leave of the window's width (never less than a few
        // characters: the box then scrolls).
        const int options = find.box.RowWidth(0, m.charWidth);
        const int boxWidth =
            std::max(MinBoxCells * m.charWidth, std::min(BoxCells * m.charWidth, m.clientWidth - 2 * RowMargin - options));
        find.box.Place(RowMargin, ToolbarHeight + (ToolbarHeight - height) / 2, boxWidth, height, m.charWidth);
    }
    find.box.Show(true);
}

bool OnListFindCommand(Application& app, int id) {
    ListFind& find = app.listFind;
    if (!find.box.Owns(id)) return false;
    // The option changes what the typed text finds; the typing goes on in
    // the text box.
    if (id != FindBoxId) find.box.ReturnFocus();
    OnTyped(app);
    return true;
}

bool OnListFindKey(Application& app, unsigned key) {
    ListFind& find = app.listFind;
    if (!find.box.HasFocus()) return false;
    const ViewState& view = app.engine.view;
    switch (key) {
    case VK_RETURN:
        if (RefuseTypedQuery(app, find.box, ListFindOptions, app.engine.curCategory)) return true;
        // Nothing found by the box: Enter acts on the list as ever.
        if (!find.active) return false;
        FinishSearch(app);
        if (view.viewMode == ViewMode::ResultMode && view.shownCount >= 1 && HitIsRecord(app, 1)) {
            SendMessage(app.windows.main, WM_COMMAND, resources::CmdOpenRecord, MakeLong(1, 0));
            // What is typed next is the record's memo.
            SetFocus(app.windows.memoEdit);
        }
        return true;
    case VK_DOWN:
        // The list takes the keyboard, and this Down moves its selection.
        if (view.viewMode == ViewMode::ResultMode) SetFocus(app.windows.boxList);
        return false;
    case VK_ESCAPE:
        StopFindSearch(find.search);
        if (!find.active && find.box.Text().empty()) {
            // An empty box is left for the list.
            SetFocus(view.viewMode == ViewMode::ResultMode ? app.windows.boxList : app.windows.main);
            return true;
        }
        find.box.Clear();
        if (find.active) {
            find.active = false;
            find.listing.reset();
            ShowSaved(app, find.before);
        }
        return true;
    default:
        return false;
    }
}

void OnListFindDone(Application& app, unsigned request) {
    if (const std::optional<FindResult> result = TakeFoundResult(app.listFind.search, request))
        ShowFound(app, *result);
    else if (const std::optional<std::size_t> count = TakeStrongCount(app.listFind.search, request))
        ShowStrongCount(app, *count);
}

void FocusListFind(Application& app) {
    if (app.engine.view.viewMode == ViewMode::TitleMode) return;
    app.listFind.box.Focus();
}

void CarryTitleQuery(Application& app, const FindBox& titleBox) {
    ListFind& find = app.listFind;
    find.box.CopyFrom(titleBox);
    if (find.box.Text().empty()) return;
    Engine& engine = app.engine;
    find.before = SavedList{engine.hits, engine.view, engine.listQuery};
    find.listing = std::make_shared<const CollectionListing>(engine.collection.listing);
    find.active = true;
    if (const auto error = TypedQueryError(find.box, ListFindOptions, engine.curCategory))
        find.note = QueryErrorText(find.box.Text(), *error);
}

void EndListFind(Application& app) {
    ListFind& find = app.listFind;
    StopFindSearch(find.search);
    find.box.Clear();
    find.active = false;
    find.listing.reset();
    find.note.clear();
    // The keys belong to the new list again (a dialog that closed may have
    // left the focus in the box).
    if (find.box.HasFocus()) SetFocus(app.windows.main);
}

}  // namespace karuno::ui
