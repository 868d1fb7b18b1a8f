#pragma once
// The whole-text search over the pieces it uses: one pattern over the
// complete text of every record of a category, folded (fuzzy) or only
// stripped of blanks and line breaks. The window's command
// (RunWholeTextSearch), krn and the find box's worker all call it.

#include <array>
#include <optional>
#include <string>

#include "collection/collection_files.h"
#include "search/candidate_index.h"
#include "search/hit_sink.h"
#include "search/record_matcher.h"

namespace karuno {

// Goes through every data file of `category` that `listing` holds, in file
// and slot order, and hands every record whose text holds the pattern to
// `sink`. Each call reads through a record window of its own, so several
// calls may run at once on different threads. False when the sink stopped
// the search, true when every data file was gone through.
//
// Where the category's candidate index (search/candidate_index.h) holds a
// trusted section for a data file, only the records it names are read;
// with MakeIndex, the sections missing or out of date are made from the
// files read whole and the index written when the search is through.
//
// With `within`, only the slots it gives for each data file are read (the
// hits of a search this one narrows, query_narrowing.h); the index is then
// read but never made.
enum class CandidateIndexUse { ReadIndex, MakeIndex };
using SlotsOfFiles = std::array<SlotSet, FilesPerCategory>;
bool SearchWholeText(const Collection& collection, const CollectionListing& listing, int category,
                     const WholeTextQuery& query, HitSink& sink,
                     CandidateIndexUse indexUse = CandidateIndexUse::ReadIndex, const SlotsOfFiles* within = nullptr);

}  // namespace karuno
