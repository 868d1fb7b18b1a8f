#pragma once
// The condition search over the pieces it uses: every slot that holds a
// pattern must match its field line of the record (or the record's memo),
// read through the index files when all of those it needs are current,
// else through the data files. The window's command (RunConditionSearch)
// and krn call it.

#include "collection/collection_files.h"
#include "collection/memo_store.h"
#include "search/hit_sink.h"
#include "search/search_conditions.h"

namespace karuno {

// A sink that also hears how far the search has gone, for the status line.
class ConditionHitSink : public HitSink {
public:
    // `records` records of the category have been gone through, and the
    // search goes on.
    virtual void Searched(int records) { (void)records; }
    // The search went through `records` records in all. Not told when no
    // data file was there to search, nor when the sink stopped the search.
    virtual void Finished(int records) { (void)records; }
    // The hits handed over so far are void: an index file failed midway,
    // and the search starts again over the data files.
    virtual void Restart() {}
};

// Hands every record of `category` that matches `conditions` to `sink`, in
// file and slot order. `memo` is read for a memo condition. True when the
// search went through the index files, false when through the data files.
bool SearchByConditions(const Collection& collection, int category, const SearchConditions& conditions,
                        MemoStore& memo, ConditionHitSink& sink);

// Whether the search would go through index files: every index file it needs
// is present, readable and current, and no index file of the category is
// stale.
bool ConditionSearchUsesIndex(const Collection& collection, int category, const SearchConditions& conditions);

}  // namespace karuno
