// The list commands: a category opened, or listed whole in either order.
#include "browse/browse_list.h"
#include "browse/searches.h"

namespace karuno {

void OpenCategoryList(Engine& engine, int category) {
    // Set before the fill, which is handed only the engine and no category.
    engine.curCategory = category;
    LoadMemoMap(engine.memo, engine.collection, category);
    ShowFromTop(engine.view);
    BrowseNewestFirst(engine);
}

bool ToggleListOrder(Engine& engine) {
    if (engine.view.viewMode != ViewMode::ResultMode) return false;
    // RunWholeTextQuery leaves this flag false, so the first toggle after a whole-text search
    // lists newest first.
    if (engine.hits.listedNewestFirst)
        BrowseOldestFirst(engine);
    else
        BrowseNewestFirst(engine);
    return true;
}

void ListNewestFirst(Engine& engine) {
    // Sets the mode itself, so unlike ToggleListOrder it works from any mode.
    engine.view.viewMode = ViewMode::ResultMode;
    BrowseNewestFirst(engine);
}

void ListOldestFirst(Engine& engine) {
    engine.view.viewMode = ViewMode::ResultMode;
    BrowseOldestFirst(engine);
}

}  // namespace karuno
