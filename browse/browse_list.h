#pragma once
// The moves of the list the user steps through (the engine's hits, view
// state, query and category) that every command filling it shares.

#include <span>

#include "browse/engine.h"
#include "browse/list_query.h"
#include "search/hit_sink.h"

namespace karuno {

// The list shown from its first hit: ResultMode, no hit above the list's
// first row, hit 1 selected and current.
void ShowFromTop(ViewState& view);

// The whole current category listed newest or oldest first, by no query;
// the counts are the category's, hit 1 is current. The selection and the
// scroll position stay as they are.
void BrowseNewestFirst(Engine& engine);
void BrowseOldestFirst(Engine& engine);

// The hits a search found in the current category, in file and slot order,
// handed to the list at once and shown from the top, `query` kept as what
// filled it. With `lastFile` (the last data file gone through, -1 for
// none) the total counts the records up to its end.
void ShowFoundHits(Engine& engine, std::span<const FoundRecord> found, const ListQuery& query, int lastFile = -1);

}  // namespace karuno
