// The whole-text search command (すべてのコメントを検索): the window's list
// filled by SearchWholeText, repainted after every data file.
#include "browse/browse_list.h"
#include "browse/listed_hits.h"
#include "browse/search_messages.h"
#include "browse/searches.h"
#include "collection/read_failures.h"
#include "search/whole_text_search.h"

#include <vector>

namespace karuno {

namespace {

// The engine's list, shown growing file by file.
class ShownHitList final : public ListedHits<HitSink> {
public:
    using ListedHits::ListedHits;

    // A file's hits go into the list together, once the file is through.
    bool Add(const FoundRecord& hit) override {
        fileHits_.push_back(hit);
        return true;
    }
    bool FileDone(int fileNumber) override {
        AddFileHitsForCategory(engine_.hits, engine_.curCategory, fileHits_);
        fileHits_.clear();
        engine_.view.shownCount = engine_.hits.hitCount;
        engine_.view.totalCount = static_cast<std::uint16_t>((fileNumber + 1) * SlotsPerFile);
        ui_.RepaintMainWindow(false);
        return true;
    }

private:
    std::vector<FoundRecord> fileHits_;
};

// Hits counted, not kept.
class CountedHits final : public HitSink {
public:
    CountedHits(Engine& engine, UserInterface& ui) : engine_(engine), ui_(ui) {}
    bool Add(const FoundRecord&) override {
        ++count_;
        return true;
    }
    bool FileDone(int fileNumber) override {
        engine_.view.totalCount = static_cast<std::uint16_t>((fileNumber + 1) * SlotsPerFile);
        ui_.RepaintMainWindow(false);
        return true;
    }
    bool WantsYearKeys() const override { return false; }
    int Count() const { return count_; }

private:
    Engine& engine_;
    UserInterface& ui_;
    int count_ = 0;
};

}  // namespace

int CountWholeTextQuery(Engine& engine, UserInterface& ui, const WholeTextQuery& query, CandidateIndexUse indexUse) {
    CloseDataFile(engine.openData);
    CountedHits counted(engine, ui);
    SearchWholeText(engine.collection, engine.collection.listing, engine.curCategory, query, counted, indexUse);
    ShowReadFailure(ui);
    return counted.Count();
}

bool RunWholeTextSearch(Engine& engine, UserInterface& ui) {
    return RunWholeTextSearch(engine, ui, CandidateIndexUse::ReadIndex);
}

bool RunWholeTextSearch(Engine& engine, UserInterface& ui, CandidateIndexUse indexUse) {
    if (!engine.conditions.HasPattern(0)) {
        ShowNoPatternMessage(ui);
        return false;
    }
    RunWholeTextQuery(engine, ui, {engine.conditions.Slot(0), engine.conditions.WholeTextLevel()}, indexUse);
    return true;
}

void RunWholeTextQuery(Engine& engine, UserInterface& ui, const WholeTextQuery& query, CandidateIndexUse indexUse) {
    ui.ShowWaitCursor();
    CloseDataFile(engine.openData);

    ViewState& view = engine.view;
    ClearHitList(engine.hits);
    ShowFromTop(view);
    ui.RepaintMainWindow(true);

    // Which data files exist, from the collection's listing.
    ShownHitList shown(engine, ui);
    SearchWholeText(engine.collection, engine.collection.listing, engine.curCategory, query, shown, indexUse);
    // Also right when the category has no data file at all: the list is empty.
    view.shownCount = engine.hits.hitCount;
    engine.hits.listedNewestFirst = false;
    engine.listQuery = ListQuery{ListQuery::Kind::WholeText, query, {}};
    // The list holds what could be read; the user learns that it is not all.
    ShowReadFailure(ui);
}

}  // namespace karuno
