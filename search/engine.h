#pragma once
// The single instance of every piece of the engine's shared state, owned by
// the application object (and by each test afresh).

#include <array>
#include <optional>

#include "collection/collection_files.h"
#include "collection/data_file.h"
#include "collection/memo_store.h"
#include "matching/match_pattern.h"
#include "search/hit_list.h"
#include "search/search_conditions.h"
#include "search/view_state.h"

namespace karuno {

// State kept between the calls of SearchByDataFiles.
struct SearchState {
    std::uint16_t highestSlot = 0;
    std::uint16_t searchFile = 0;
    std::uint16_t searchSlot = 0;
    bool passing = false;  // a data file is being passed over
    bool throughIndex = false;  // the last condition search read the index files
    // The patterns of the slots, divided once for the pass over the data
    // files (empty when none was prepared: each record divides them again).
    std::array<std::optional<PreparedPattern>, ConditionSlots> patterns;
};

struct Engine {
    Collection collection;
    ViewState view;
    OpenDataFileState openData;
    RecordWindow window;
    MemoStore memo;
    HitList hits;
    SearchConditions conditions;
    SearchState search;
};

// Start-up of the engine: collection.dataDir, the scan, the hit list's arrays.
void StartEngine(Engine& engine, const std::string& dataDir);

}  // namespace karuno
