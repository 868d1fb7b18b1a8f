/*
 * Fills the engine's hit list from a whole category or from a search's finished hits, then brings
 * the view and the remembered query into line with it. The counts are read from hitCount, so the
 * list must be filled first.
 */
#include "browse/browse_list.h"

namespace karuno {

void ShowFromTop(ViewState& view) {
    view.viewMode = ViewMode::ResultMode;
    view.topRow = 0;
    view.selectedRow = 1;
    view.currentHit = 1;
}

namespace {

void Browse(Engine& engine, bool newestFirst) {
    ListWholeCategory(engine.hits, engine.collection, engine.curCategory, newestFirst);
    ViewState& view = engine.view;
    view.shownCount = engine.hits.hitCount;
    view.totalCount = engine.hits.hitCount;
    view.currentHit = 1;
    engine.listQuery = {};
}

}  // namespace

void BrowseNewestFirst(Engine& engine) { Browse(engine, true); }

void BrowseOldestFirst(Engine& engine) { Browse(engine, false); }

void ShowFoundHits(Engine& engine, std::span<const FoundRecord> found, const ListQuery& query, int lastFile) {
    ClearHitList(engine.hits);
    AddFileHitsForCategory(engine.hits, engine.curCategory, found);
    ViewState& view = engine.view;
    ShowFromTop(view);
    view.shownCount = engine.hits.hitCount;
    // With 100 slots per file, lastFile 4 gives (4 + 1) x 100 = 500. With -1 the earlier total
    // stays.
    if (lastFile >= 0) view.totalCount = static_cast<std::uint16_t>((lastFile + 1) * SlotsPerFile);
    engine.hits.listedNewestFirst = false;
    engine.listQuery = query;
}

}  // namespace karuno
