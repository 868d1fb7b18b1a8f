// The condition search: every non-empty slot must match its field line (or
// the memo), through the index files when all of them exist, else through
// the data files.
#include "search/condition_search.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>

#include "collection/data_file.h"
#include "collection/empty_slots.h"
#include "collection/index_files.h"
#include "matching/fold_text.h"
#include "matching/match_pattern.h"
#include "search/hit_list.h"

namespace karuno {

namespace {

constexpr int IndexLineMax = 999;

// What one search reads, and how far its slots go.
struct ConditionPass {
    const Collection& collection;
    int category;
    const SearchConditions& conditions;
    MemoStore& memo;
    int memoSlot;
    int highestSlot;  // the last slot to test: a pattern's or the year field
};

// An index file the search may read instead of the data files: present,
// readable and built for the records the category has now.
bool IndexFileUsable(const Collection& collection, int category, int fieldNumber) {
    return CheckIndexFile(collection, category, fieldNumber) == IndexFileState::Current;
}

// highestSlot and the choice of way, from the slots that hold a pattern. A
// category with a stale index file is searched through its data files, even
// when the files this search needs look current: a refresh that failed has
// left the others as they were.
bool ChooseWay(const Collection& collection, int category, const SearchConditions& conditions, int& highestSlot) {
    const CategoryInfo& info = Categories[static_cast<std::size_t>(category)];
    bool useIndex = true;
    highestSlot = 0;
    const int memoSlot = info.slotCount - 1;
    for (int k = memoSlot; k >= 0; --k) {
        if (!conditions.HasPattern(k)) continue;
        highestSlot = std::max(highestSlot, k);
        if (k != memoSlot && useIndex && !IndexFileUsable(collection, category, k + 1)) useIndex = false;
    }
    if (info.yearField != NoYearField) {
        highestSlot = std::max(highestSlot, info.yearField);
        if (useIndex && !IndexFileUsable(collection, category, info.yearField + 1)) useIndex = false;
    }
    return useIndex && !IndexIsStale(collection, category);
}

// The folded memo of `slot` in the memo block of data file `fileNumber`.
bool MemoMatches(MemoStore& memo, int fileNumber, int slot, const char* pattern) {
    LoadMemoBlock(memo, fileNumber);
    const std::string_view entry = MemoEntry(memo, slot);
    char folded[MemoEntrySize + 1] = {};
    std::memcpy(folded, entry.data(), std::min<std::size_t>(entry.size(), MemoTextMax));
    FoldText(folded, folded);
    return MatchPattern(folded, pattern);
}

using PreparedSlots = std::array<std::optional<PreparedPattern>, ConditionSlots>;

// Every tested slot of the record at `text` matches.
bool RecordMatches(const ConditionPass& pass, const PreparedSlots& patterns, std::span<const char> text,
                   int fileNumber, int slot) {
    for (int k = 0; k <= pass.highestSlot; ++k) {
        if (!pass.conditions.HasPattern(k)) continue;
        const char* pattern = pass.conditions.Slot(k);
        if (k == pass.memoSlot) {
            if (!MemoMatches(pass.memo, fileNumber, slot, pattern)) return false;
            continue;
        }
        ExtractedLine line;
        char folded[1000];
        ExtractLine(line, text, k);
        FoldText(folded, line.data());
        const std::optional<PreparedPattern>& prepared = patterns[static_cast<std::size_t>(k)];
        if (!(prepared ? prepared->Matches(folded) : MatchPattern(folded, pattern))) return false;
    }
    return true;
}

// The search through the data files, each read through a record window of
// its own. The count of records gone through is that of the data file
// numbers passed, missing files included.
void SearchByDataFiles(const ConditionPass& pass, ConditionHitSink& sink) {
    // The patterns are divided once for the whole pass.
    PreparedSlots patterns;
    for (int k = 0; k < ConditionSlots; ++k)
        if (pass.conditions.HasPattern(k)) patterns[static_cast<std::size_t>(k)].emplace(pass.conditions.Slot(k));
    RecordWindow window;
    int records = -1;
    for (int fileNumber = 0; fileNumber < FilesPerCategory; ++fileNumber) {
        if (!DataFileExists(pass.collection, pass.category, fileNumber)) continue;
        BeginRecordWindow(window, pass.collection, pass.category, fileNumber, false);
        bool going = true;
        for (int slot = 0; slot < SlotsPerFile && going; ++slot) {
            const std::span<const char> text = RecordInWindow(window, slot);
            if (IsEmptySlot(pass.collection, pass.category, fileNumber, slot)) continue;  // no record to find
            if (RecordMatches(pass, patterns, text, fileNumber, slot))
                going = sink.Add({fileNumber, slot, RecordYearKey(pass.category, text)});
        }
        EndRecordWindow(window);
        if (!going) break;
        records = (fileNumber + 1) * SlotsPerFile;
        sink.Searched(records);
    }
    if (records >= 0) sink.Finished(records);
}

// The whole search through the index files; false when an index file cannot
// be opened or read or holds another record count, so that the data files
// are searched instead.
bool SearchByIndexFiles(const ConditionPass& pass, ConditionHitSink& sink) {
    const int category = pass.category;
    const int yearField = Categories[static_cast<std::size_t>(category)].yearField;
    const int count = pass.collection.categoryCounts[category];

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
    for (int k = 0; k <= pass.highestSlot && k < ConditionSlots; ++k) {
        if (k == pass.memoSlot) continue;
        if (!pass.conditions.HasPattern(k) && k != yearField) continue;
        IndexCondition& condition = conditions[opened++];
        IndexFileReader& reader = condition.reader;
        if (!reader.Open(IndexFilePath(pass.collection.dataDir, category, k + 1)) || reader.RecordCount() != count)
            return false;
        condition.isYearField = k == yearField;
        if (pass.conditions.HasPattern(k)) condition.pattern.emplace(pass.conditions.Slot(k));
    }
    const bool memoCondition = pass.memoSlot <= pass.highestSlot && pass.conditions.HasPattern(pass.memoSlot);

    // Which data files exist, from the collection's listing: the index way
    // opens none of them.
    const CollectionListing& listing = pass.collection.listing;
    const auto dataFileExists = [&](int fileNumber) {
        return listing.Find(DataFilePath(pass.collection.dataDir, category, fileNumber)).has_value();
    };
    int r = 0;
    int n = 0;
    while (n < count) {
        if (n % SlotsPerFile == 0) {
            while (r / SlotsPerFile < FilesPerCategory && !dataFileExists(r / SlotsPerFile))
                r += SlotsPerFile;
            if (r / SlotsPerFile >= FilesPerCategory) break;
            sink.Searched(n);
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
        if (ok && IsEmptySlot(pass.collection, category, fileNumber, slot)) ok = false;
        if (ok && memoCondition &&
            !MemoMatches(pass.memo, fileNumber, slot, pass.conditions.Slot(pass.memoSlot)))
            ok = false;
        // The year key is read for the hits only.
        if (ok) {
            char year[IndexLineMax + 1];
            year[yearLine.copy(year, IndexLineMax)] = '\0';
            if (!sink.Add({fileNumber, slot, YearKey(year)})) return true;
        }
        ++r;
        ++n;
    }
    sink.Finished(n);
    return true;
}

}  // namespace

bool ConditionSearchUsesIndex(const Collection& collection, int category, const SearchConditions& conditions) {
    int highestSlot = 0;
    return ChooseWay(collection, category, conditions, highestSlot);
}

bool SearchByConditions(const Collection& collection, int category, const SearchConditions& conditions,
                        MemoStore& memo, ConditionHitSink& sink) {
    int highestSlot = 0;
    const bool useIndex = ChooseWay(collection, category, conditions, highestSlot);
    const ConditionPass pass{collection, category, conditions, memo,
                             Categories[static_cast<std::size_t>(category)].slotCount - 1, highestSlot};
    if (useIndex && SearchByIndexFiles(pass, sink)) return true;
    if (useIndex) sink.Restart();
    SearchByDataFiles(pass, sink);
    return false;
}

}  // namespace karuno
