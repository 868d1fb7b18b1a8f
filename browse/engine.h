#pragma once
// The single instance of every piece of the engine's shared state, owned by
// the application object (and by each test afresh), with the list the user
// steps through.

#include "browse/list_query.h"
#include "browse/view_state.h"
#include "collection/collection_files.h"
#include "collection/data_file.h"
#include "collection/memo_store.h"
#include "search/hit_list.h"
#include "search/search_conditions.h"

namespace karuno {

struct Engine {
    Collection collection;
    OpenDataFileState openData;
    MemoStore memo;
    SearchConditions conditions;
    bool lastSearchThroughIndex = false;  // the last condition search read the index files

    // The list the user steps through: the category browsed (0..5), its
    // hits, what filled them, and how the windows show them.
    int curCategory = 0;
    HitList hits;
    ListQuery listQuery;
    ViewState view;
};

// Start-up of the engine: collection.dataDir, the scan, the hit list's
// arrays. With `onlyCategory`, the records (empty slots) of that category
// alone are counted (CountRecords), for a command that works in it.
void StartEngine(Engine& engine, const std::string& dataDir, int onlyCategory = -1);
// The same over a collection already scanned and counted: a command over
// every category lists the folder once.
void StartEngine(Engine& engine, const Collection& scanned);

}  // namespace karuno
