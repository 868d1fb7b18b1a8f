#pragma once
// The single instance of every piece of the engine's shared state, owned by
// the application object (and by each test afresh).

#include "collection/collection_files.h"
#include "collection/data_file.h"
#include "collection/memo_store.h"
#include "search/hit_list.h"
#include "search/search_conditions.h"
#include "search/view_state.h"

namespace karuno {

struct Engine {
    Collection collection;
    ViewState view;
    OpenDataFileState openData;
    MemoStore memo;
    HitList hits;
    SearchConditions conditions;
    bool lastSearchThroughIndex = false;  // the last condition search read the index files
};

// Start-up of the engine: collection.dataDir, the scan, the hit list's arrays.
void StartEngine(Engine& engine, const std::string& dataDir);

}  // namespace karuno
