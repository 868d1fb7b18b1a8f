// The condition search command (条件検索) on the slots its dialog filled:
// the window's list filled by SearchByConditions, the status line
// repainted as the search goes on.
#include "browse/browse_list.h"
#include "browse/listed_hits.h"
#include "browse/search_messages.h"
#include "browse/searches.h"
#include "collection/read_failures.h"
#include "search/condition_search.h"

namespace karuno {

namespace {

constexpr int ConditionFieldSlots = 14;  // slots 0..13 can hold a condition

// The engine's list, with the counts of the status line kept as the search
// goes on.
class ListedConditionHits final : public ListedHits<ConditionHitSink> {
public:
    using ListedHits::ListedHits;

    void Searched(int records) override {
        Finished(records);
        ui_.RepaintStatusLine();
    }
    void Finished(int records) override {
        engine_.view.shownCount = engine_.hits.hitCount;
        engine_.view.totalCount = static_cast<std::uint16_t>(records);
    }
    void Restart() override { ClearHitList(engine_.hits); }
};

}  // namespace

bool RunConditionSearch(Engine& engine, UserInterface& ui) {
    bool anyPattern = false;
    for (int k = 0; k < ConditionFieldSlots; ++k) anyPattern = anyPattern || engine.conditions.HasPattern(k);
    if (!anyPattern) {
        ShowNoPatternMessage(ui);
        return false;
    }
    ViewState& view = engine.view;
    ShowFromTop(view);
    CloseDataFile(engine.openData);
    ClearHitList(engine.hits);
    ui.ShowWaitCursor();

    ListedConditionHits listed(engine, ui);
    engine.lastSearchThroughIndex =
        SearchByConditions(engine.collection, engine.curCategory, engine.conditions, engine.memo, listed);

    view.shownCount = engine.hits.hitCount;
    view.viewMode = ViewMode::ResultMode;
    engine.hits.listedNewestFirst = false;
    engine.listQuery = ListQuery{ListQuery::Kind::Condition, {}, engine.conditions};
    // The list holds what could be read; the user learns that it is not all.
    ShowReadFailure(ui);
    engine.conditions.Clear();
    return true;
}

}  // namespace karuno
