// The condition search: every non-empty slot must match its field line (or
// the memo), through the index files when all of them exist, else through
// the data files.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>

#include "collection/index_files.h"
#include "matching/fold_text.h"
#include "matching/match_pattern.h"
#include "search/search_messages.h"
#include "search/searches.h"

namespace karuno {

namespace {

constexpr int ConditionFieldSlots = 14;  // slots 0..13 can hold a condition
constexpr int IndexLineMax = 999;

const CategoryInfo& Current(const Engine& engine) { return Categories[engine.view.curCategory]; }

int MemoSlot(const Engine& engine) { return Current(engine).slotCount - 1; }

// An index file the search may read instead of the data files: present,
// readable and built for the records the category has now.
bool IndexFileUsable(const Engine& engine, int fieldNumber) {
    return CheckIndexFile(engine.collection, engine.view.curCategory, fieldNumber) == IndexFileState::Current;
}

// highestSlot and the choice of way, from the slots that hold a pattern. A
// category with a stale index file is searched through its data files, even
// when the files this search needs look current: a refresh that failed has
// left the others as they were.
bool ChooseWay(const Engine& engine, std::uint16_t& highestSlot) {
    bool useIndex = true;
    highestSlot = 0;
    const int memoSlot = MemoSlot(engine);
    for (int k = memoSlot; k >= 0; --k) {
        if (!engine.conditions.HasPattern(k)) continue;
        if (k > highestSlot) highestSlot = static_cast<std::uint16_t>(k);
        if (k != memoSlot && useIndex && !IndexFileUsable(engine, k + 1)) useIndex = false;
    }
    const int yearField = Current(engine).yearField;
    if (yearField != NoYearField) {
        if (yearField > highestSlot) highestSlot = static_cast<std::uint16_t>(yearField);
        if (useIndex && !IndexFileUsable(engine, yearField + 1)) useIndex = false;
    }
    return useIndex && !IndexIsStale(engine.collection, engine.view.curCategory);
}

// The folded memo of `slot` in the memo block of data file `fileNumber`.
bool MemoMatches(Engine& engine, int fileNumber, int slot, const char* pattern) {
    LoadMemoBlock(engine.memo, fileNumber);
    const std::string_view memo = MemoEntry(engine.memo, slot);
    char folded[MemoEntrySize + 1] = {};
    std::memcpy(folded, memo.data(), std::min<std::size_t>(memo.size(), MemoTextMax));
    FoldText(folded, folded);
    return MatchPattern(folded, pattern);
}

// Every tested slot of the record at `text` matches.
bool RecordMatches(Engine& engine, std::span<const char> text) {
    const SearchState& state = engine.search;
    const int memoSlot = MemoSlot(engine);
    for (int k = 0; k <= state.highestSlot; ++k) {
        if (!engine.conditions.HasPattern(k)) continue;
        const char* pattern = engine.conditions.Slot(k);
        if (k == memoSlot) {
            if (!MemoMatches(engine, state.searchFile, state.searchSlot, pattern)) return false;
            continue;
        }
        ExtractedLine line;
        char folded[1000];
        ExtractLine(line, text, k);
        FoldText(folded, line.data());
        const std::optional<PreparedPattern>& prepared = state.patterns[static_cast<std::size_t>(k)];
        if (!(prepared ? prepared->Matches(folded) : MatchPattern(folded, pattern))) return false;
    }
    return true;
}

}  // namespace

bool ConditionSearchUsesIndex(const Engine& engine) {
    std::uint16_t highestSlot = 0;
    return ChooseWay(engine, highestSlot);
}

int SearchByDataFiles(Engine& engine, UserInterface& ui) {
    SearchState& state = engine.search;
    const int category = engine.view.curCategory;
    for (;;) {
        if (!state.passing) {
            while (state.searchFile < FilesPerCategory &&
                   !DataFileExists(engine.collection, category, state.searchFile))
                ++state.searchFile;
            if (state.searchFile >= FilesPerCategory) return 0;
            BeginRecordWindow(engine.window, engine.collection, category, state.searchFile, false);
            state.passing = true;
            state.searchSlot = 0;
        }
        while (state.searchSlot < SlotsPerFile) {
            const std::span<const char> text = RecordInWindow(engine.window, state.searchSlot);
            const bool hit = RecordMatches(engine, text);
            ++state.searchSlot;
            if (!hit) continue;
            // A full list takes no more hits; the pass goes on to keep the counts.
            if (AddHitForCategory(engine.hits, category, state.searchFile, state.searchSlot - 1,
                                  RecordYearKey(category, text)))
                return 1;
        }
        EndRecordWindow(engine.window);
        state.passing = false;
        ++state.searchFile;
        engine.view.shownCount = engine.hits.hitCount;
        engine.view.totalCount = static_cast<std::uint16_t>(state.searchFile * SlotsPerFile);
        ui.RepaintStatusLine();
    }
}

bool SearchByIndexFiles(Engine& engine, UserInterface& ui) {
    const int category = engine.view.curCategory;
    const CategoryInfo& info = Current(engine);
    const int memoSlot = MemoSlot(engine);
    const int highestSlot = engine.search.highestSlot;
    const int count = engine.collection.categoryCounts[category];

    // The index files read, in slot order: those of the slots that hold a
    // pattern and that of the year field. One that has gone, cannot be read
    // or was replaced by a stale one since the way was chosen leaves the
    // search to the data files.
    struct IndexCondition {
        IndexFileReader reader;
        bool isYearField = false;
        std::optional<PreparedPattern> pattern;
    };
    std::array<IndexCondition, ConditionSlots> conditions;
    std::size_t opened = 0;
    for (int k = 0; k <= highestSlot && k < ConditionSlots; ++k) {
        if (k == memoSlot) continue;
        if (!engine.conditions.HasPattern(k) && k != info.yearField) continue;
        IndexCondition& condition = conditions[opened++];
        IndexFileReader& reader = condition.reader;
        if (!reader.Open(IndexFilePath(engine.collection.dataDir, category, k + 1)) || reader.RecordCount() != count)
            return false;
        condition.isYearField = k == info.yearField;
        if (engine.conditions.HasPattern(k)) condition.pattern.emplace(engine.conditions.Slot(k));
    }
    const bool memoCondition = memoSlot <= highestSlot && engine.conditions.HasPattern(memoSlot);

    // Which data files exist, from the collection's listing: the index way
    // opens none of them.
    const CollectionListing& listing = engine.collection.listing;
    const auto dataFileExists = [&](int fileNumber) {
        return listing.Find(DataFilePath(engine.collection.dataDir, category, fileNumber)).has_value();
    };
    int r = 0;
    int n = 0;
    while (n < count) {
        if (n % SlotsPerFile == 0) {
            while (r / SlotsPerFile < FilesPerCategory && !dataFileExists(r / SlotsPerFile))
                r += SlotsPerFile;
            if (r / SlotsPerFile >= FilesPerCategory) break;
            engine.view.shownCount = engine.hits.hitCount;
            engine.view.totalCount = static_cast<std::uint16_t>(n);
            ui.RepaintStatusLine();
        }
        const int fileNumber = r / SlotsPerFile;
        const int slot = r % SlotsPerFile;
        bool ok = true;
        std::string_view yearLine;
        for (std::size_t c = 0; c < opened; ++c) {
            IndexCondition& condition = conditions[c];
            // Every open index file moves on by one line per record, match or
            // not; a record that failed one condition is not matched further.
            const std::string_view line = condition.reader.NextRecordLine(IndexLineMax);
            if (condition.reader.Failed()) return false;
            if (condition.isYearField) yearLine = line;
            if (ok && condition.pattern && !condition.pattern->Matches(line)) ok = false;
        }
        if (ok && memoCondition && !MemoMatches(engine, fileNumber, slot, engine.conditions.Slot(memoSlot)))
            ok = false;
        // The year key is read for the hits only.
        if (ok) {
            char year[IndexLineMax + 1];
            year[yearLine.copy(year, IndexLineMax)] = '\0';
            AddHitForCategory(engine.hits, category, fileNumber, slot, YearKey(year));
        }
        ++r;
        ++n;
    }
    engine.view.shownCount = engine.hits.hitCount;
    engine.view.totalCount = static_cast<std::uint16_t>(n);
    return true;
}

bool RunConditionSearch(Engine& engine, UserInterface& ui) {
    bool anyPattern = false;
    for (int k = 0; k < ConditionFieldSlots; ++k) anyPattern = anyPattern || engine.conditions.HasPattern(k);
    if (!anyPattern) {
        ShowNoPatternMessage(ui);
        return false;
    }
    ViewState& view = engine.view;
    view.viewMode = ViewMode::ResultMode;
    view.topRow = 0;
    view.selectedRow = 1;

    SearchState& state = engine.search;
    const bool useIndex = ChooseWay(engine, state.highestSlot);

    state.searchFile = 0;
    state.searchSlot = 0;
    state.passing = false;
    view.currentHit = 1;
    CloseDataFile(engine.openData);
    ClearHitList(engine.hits);
    ui.ShowWaitCursor();

    state.throughIndex = useIndex && SearchByIndexFiles(engine, ui);
    if (!state.throughIndex) {
        ClearHitList(engine.hits);
        for (int k = 0; k < ConditionSlots; ++k) {
            if (engine.conditions.HasPattern(k))
                state.patterns[static_cast<std::size_t>(k)].emplace(engine.conditions.Slot(k));
        }
        while (SearchByDataFiles(engine, ui) != 0) {
        }
        // The prepared patterns look into the slots, which are cleared below.
        for (std::optional<PreparedPattern>& pattern : state.patterns) pattern.reset();
    }

    view.shownCount = engine.hits.hitCount;
    view.viewMode = ViewMode::ResultMode;
    SetListScrollRange(view);
    engine.hits.listedNewestFirst = false;
    engine.conditions.Clear();
    return true;
}

}  // namespace karuno
