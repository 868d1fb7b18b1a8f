// The list commands: a category opened, or listed whole in either order.
#include "search/searches.h"

namespace karuno {

// curCategory must be set before BrowseNewestFirst, which takes the category to list from the
// view, not from an argument.
void OpenCategoryList(Engine& engine, int category) {
    ViewState& view = engine.view;
    view.curCategory = category;
    view.viewMode = ViewMode::ResultMode;
    LoadMemoMap(engine.memo, engine.collection, category);
    view.topRow = 0;
    view.selectedRow = 1;
    BrowseNewestFirst(engine.hits, view, engine.collection);
}

// Outside result mode nothing changes. Browsing itself updates listedNewestFirst, so the next call
// takes the other order; the list is refilled with the whole category.
bool ToggleListOrder(Engine& engine) {
    if (engine.view.viewMode != ViewMode::ResultMode) return false;
    if (engine.hits.listedNewestFirst)
        BrowseOldestFirst(engine.hits, engine.view, engine.collection);
    else
        BrowseNewestFirst(engine.hits, engine.view, engine.collection);
    return true;
}

// Works from whatever view mode is set, unlike ToggleListOrder, and leaves topRow and selectedRow
// alone.
void ListNewestFirst(Engine& engine) {
    engine.view.viewMode = ViewMode::ResultMode;
    BrowseNewestFirst(engine.hits, engine.view, engine.collection);
}

void ListOldestFirst(Engine& engine) {
    engine.view.viewMode = ViewMode::ResultMode;
    BrowseOldestFirst(engine.hits, engine.view, engine.collection);
}

}  // namespace karuno
