#pragma once
// The whole-text search over the pieces it uses: one pattern over the
// complete text of every record of a category, folded (fuzzy) or only
// stripped of blanks and line breaks. The window's command
// (RunWholeTextSearch), krn and the find box's worker all call it.

#include <optional>
#include <string>

#include "collection/collection_files.h"
#include "matching/strong_fold.h"
#include "search/hit_sink.h"
#include "search/query.h"

namespace karuno {

struct WholeTextQuery {
    std::string pattern;  // Shift-JIS, as WholeTextPattern prepared it
    bool fuzzy = false;   // records are folded before they are compared
    bool strong = false;  // with fuzzy: folded as あいまい検索（強） folds
    // A query of the query language, looked for instead of `pattern`; its
    // positive terms (Query::PositiveTerms) are what a hit must hold.
    std::optional<Query> query{};

    FoldLevel Level() const { return !fuzzy ? FoldLevel::Stripped : strong ? FoldLevel::Strong : FoldLevel::Fuzzy; }
};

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
enum class CandidateIndexUse { ReadIndex, MakeIndex };
bool SearchWholeText(const Collection& collection, const CollectionListing& listing, int category,
                     const WholeTextQuery& query, HitSink& sink,
                     CandidateIndexUse indexUse = CandidateIndexUse::ReadIndex);

}  // namespace karuno
