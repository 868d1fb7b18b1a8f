// The whole-text search: one pattern over the complete text of every record,
// folded (fuzzy) or only stripped of blanks and line breaks, in place.
#include <cstring>
#include <optional>

#include "matching/folded_search.h"
#include "matching/match_pattern.h"
#include "search/search_messages.h"
#include "search/searches.h"

namespace karuno {

bool RunWholeTextSearch(Engine& engine, UserInterface& ui) {
    if (!engine.conditions.HasPattern(0)) {
        ShowNoPatternMessage(ui);
        return false;
    }
    ui.ShowWaitCursor();
    CloseDataFile(engine.openData);

    ViewState& view = engine.view;
    ClearHitList(engine.hits);
    view.viewMode = ViewMode::ResultMode;
    view.topRow = 0;
    view.selectedRow = 1;
    view.currentHit = 1;
    ui.RepaintMainWindow(true);

    const int category = view.curCategory;
    const bool fuzzy = engine.conditions.FuzzyFlag();
    const char* pattern = engine.conditions.Slot(0);
    // Records are folded only around the places where a term may stand.
    FoldedPatternSearch foldedSearch(pattern);
    // Folding, and stripping for a range pattern, change the record in
    // place; otherwise its year key is read for the hits only.
    const bool changesText = fuzzy || ReadRange(pattern).has_value();

    // Which data files exist, from one listing of the directory.
    const CollectionListing listing(engine.collection.dataDir);
    for (int f = 0; f < FilesPerCategory; ++f) {
        if (!listing.Find(DataFilePath(engine.collection.dataDir, category, f))) continue;
        BeginRecordWindow(engine.window, engine.collection, category, f, true);
        for (int s = 0; s < SlotsPerFile; ++s) {
            // The window's buffer always holds a NUL at the end of the bytes
            // read, so the record's text ends inside it even when damaged.
            const std::span<char> record = RecordInWindow(engine.window, s);
            char* text = record.data();
            // The year key is read before anything may change the text.
            std::optional<std::uint16_t> key;
            if (changesText) key = RecordYearKey(category, record);
            bool matched = false;
            if (fuzzy) {
                matched = foldedSearch.Matches(text, std::strlen(text));
            } else {
                // Matched as stripped of blanks, without stripping it first.
                matched = MatchStrippedText(text, pattern);
            }
            if (!matched) continue;
            AddHitForCategory(engine.hits, category, f, s, key ? *key : RecordYearKey(category, record));
        }
        view.shownCount = engine.hits.hitCount;
        view.totalCount = static_cast<std::uint16_t>((f + 1) * SlotsPerFile);
        ui.RepaintMainWindow(false);
        EndRecordWindow(engine.window);
    }
    // Also right when the category has no data file at all: the list is empty.
    view.shownCount = engine.hits.hitCount;
    SetListScrollRange(view);
    engine.hits.listedNewestFirst = false;
    return true;
}

}  // namespace karuno
