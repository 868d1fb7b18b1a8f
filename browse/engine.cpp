/*
 * Puts an engine into its starting state: a scanned collection, a hit list sized by maxRecords,
 * and cleared query, view and conditions. One overload scans and counts, then passes its own
 * collection to the other.
 */
#include "browse/engine.h"

#include "collection/empty_slots.h"

namespace karuno {

void StartEngine(Engine& engine, const std::string& dataDir, int onlyCategory) {
    engine.collection.dataDir = dataDir;
    ScanCollection(engine.collection);
    CountRecords(engine.collection, onlyCategory);  // the empty slots, which are no records
    StartEngine(engine, engine.collection);
}

void StartEngine(Engine& engine, const Collection& scanned) {
    // The other overload passes engine.collection itself, which needs no copy.
    if (&engine.collection != &scanned) engine.collection = scanned;
    AllocateHitList(engine.hits, engine.collection.maxRecords);
    engine.hits.listedNewestFirst = true;
    engine.curCategory = 0;
    engine.listQuery = {};
    engine.view = ViewState{};
    engine.conditions.Clear();
    engine.lastSearchThroughIndex = false;
}

}  // namespace karuno
