/*
 * Searches all categories for what is typed on the title screen and puts the hit counts on the
 * category buttons. Typing or ticking an option leads through OnTyped to a search whose result
 * arrives later by message, in OnTitleFindDone; Enter and opening a category wait for it instead.
 * Either way ShowFound stores hits and query and sets active, which decides whether the buttons
 * show hits or the collection's own counts. ShowTitleFindHits then hands one category's hits to
 * the result list.
 */
#include "ui/title_find.h"

#include "browse/browse_list.h"
#include "search/hit_list.h"
#include "search/search_conditions.h"
#include "ui/application.h"
#include "ui/find_search.h"
#include "ui/list_find.h"
#include "views/category_caption.h"

namespace karuno::ui {

using namespace platform;

namespace {

constexpr const char* FindBoxName =
    "\x91\x53\x82\xC4\x82\xCC\x95\xAA\x96\xEC\x82\xF0\x8C\x9F\x8D\xF5";                   // 全ての分野を検索
constexpr int BoxCells = 30;

void ShowCounts(Application& app) {
    const TitleFind& find = app.titleFind;
    for (int c = 0; c < CategoryTotal; ++c) {
        const int count = find.active ? static_cast<int>(find.hits[c].size())
                                      : static_cast<int>(app.engine.collection.recordCounts[c]);
        SetWindowText(app.windows.categoryButtons[c], CategoryButtonCaption(c, count));
    }
}

// active is cleared before ShowCounts, which reads it and so falls back to the collection's record
// counts.
void Stop(Application& app) {
    TitleFind& find = app.titleFind;
    StopFindSearch(find.search);
    find.active = false;
    for (auto& hits : find.hits) hits.clear();
    ShowCounts(app);
}

// Three outcomes: no value leaves everything as it is, an empty query ends the find, and a real
// one starts a search. Hits and counts of the previous search stand until the new result comes in.
void OnTyped(Application& app) {
    TitleFind& find = app.titleFind;
    const std::optional<WholeTextQuery> typed = TypedQuery(find.box, TitleFindOptions, EveryCategory);
    // Not a query yet (a phrase still open): the counts stay as they are.
    if (!typed) return;
    const WholeTextQuery query = WithRomajiWords(app, find.box, TitleFindOptions, *typed);
    if (!query.query) {
        Stop(app);
        return;
    }
    // The folder as it is now, for every category.
    auto listing = std::make_shared<const CollectionListing>(app.engine.collection.dataDir);
    StartFindSearch(find.search, FindRequest{app.engine.collection, std::move(listing), EveryCategory, query});
}

// The counts of what the box found.
void ShowFound(Application& app, FindResult& result) {
    TitleFind& find = app.titleFind;
    // Kept beside the hits it produced, since ShowTitleFindHits passes both to the list.
    find.query = find.search.requested;
    find.hits = std::move(result.hits);
    find.active = true;
    ShowCounts(app);
}

// Shows the result of the newest search now, waiting for it if need be.
void FinishSearch(Application& app) {
    if (std::optional<FindResult> result = WaitForFoundResult(app.titleFind.search)) ShowFound(app, *result);
}

}  // namespace

void CreateTitleFind(Application& app) {
    // After the category buttons in the Tab order; the arrows still go from
    // button to button only.
    app.titleFind.box.Create(app.windows.main, TitleFindBoxId, FindBoxName,
                             FindOptions(TitleFindOptions));
    CreateFindSearch(app.titleFind.search, app.windows.main, WM_TITLEFINDDONE);
}

void PlaceTitleFind(Application& app) {
    TitleFind& find = app.titleFind;
    if (app.engine.view.viewMode != ViewMode::TitleMode) {
        find.box.Show(false);
        return;
    }
    const Metrics& m = app.metrics;
    // With a client area of 1000 by 700 and characters 8 wide, step is 100, the top 300 + 33 =
    // 333, the left edge 500 - 240 = 260 and the width 240, so the box ends at the middle of the
    // window.
    const int step = m.clientHeight / 7;
    const int width = BoxCells * m.charWidth;
    find.box.Place(m.clientWidth / 2 - 30 * m.charWidth, 3 * step + step / 3, width, m.lineHeight + 8, m.charWidth);
    find.box.Show(true);
}

bool OnTitleFindCommand(Application& app, int id) {
    TitleFind& find = app.titleFind;
    if (!find.box.Owns(id)) return false;
    find.wanted = true;
    // A click on an option gives the keyboard back to the text box, so typing can go on.
    if (id != TitleFindBoxId) find.box.ReturnFocus();
    OnTyped(app);
    return true;
}

bool OnTitleFindKey(Application& app, unsigned key) {
    TitleFind& find = app.titleFind;
    if (app.engine.view.viewMode != ViewMode::TitleMode || !find.box.HasFocus()) return false;
    switch (key) {
    // With text in the box, Esc clears it and the keyboard stays; a further Esc, on the empty box,
    // moves to the first category button.
    case VK_ESCAPE:
        // An empty box is left for the buttons.
        if (find.box.Text().empty()) {
            find.wanted = false;
            SetFocus(app.windows.categoryButtons[0]);
        }
        find.box.Clear();
        Stop(app);
        return true;
    case VK_RETURN:
        // A refused query still uses up the key, and no category is opened.
        if (RefuseTypedQuery(app, find.box, TitleFindOptions, EveryCategory)) return true;
        // Enter may come before the result of the last typing, so the hits are brought up to date
        // before a category is picked from them.
        FinishSearch(app);
        // The first category with a hit opens, as a click on its button.
        for (int c = 0; c < CategoryTotal; ++c) {
            // Hit counts of 0, 0, 5 open the third category; with no hits at all the loop runs out
            // and Enter does nothing more.
            if (!find.active || find.hits[c].empty()) continue;
            SendMessage(app.windows.main, WM_COMMAND, static_cast<unsigned>(Categories[c].buttonId), 0);
            return true;
        }
        return true;
    default:
        return false;
    }
}

void OnTitleFindDone(Application& app, unsigned request) {
    if (std::optional<FindResult> result = TakeFoundResult(app.titleFind.search, request)) ShowFound(app, *result);
}

void FocusTitleFind(Application& app) {
    app.titleFind.wanted = true;
    app.titleFind.box.Focus();
}

// Having the keyboard is not enough: wanted is set by using the box or by FocusTitleFind, and
// cleared by Esc on an empty box and by opening a category.
bool TitleFindHasFocus(const Application& app) { return app.titleFind.wanted && app.titleFind.box.HasFocus(); }

void ShowTitleFindHits(Application& app, int category) {
    TitleFind& find = app.titleFind;
    find.wanted = false;
    // Without this wait, a category opened right after typing would get the hits of the previous
    // search, or its whole list if there were none.
    FinishSearch(app);
    CarryTitleQuery(app, find.box);
    // When a find is active, a category without hits gets an empty list, not its full one.
    if (!find.active) return;
    ShowFoundHits(app.engine, find.hits[category], ListQuery{ListQuery::Kind::WholeText, find.query, {}});
}

void RefreshTitleFind(Application& app) {
    if (app.titleFind.active)
        OnTyped(app);
    else
        ShowCounts(app);
}

}  // namespace karuno::ui
