#pragma once
// Where the search that filled the list matched a record: the stretches of
// the record view's text to highlight. Qt-free.

#include <span>
#include <string_view>
#include <vector>

#include "browse/list_query.h"
#include "matching/match_stretches.h"
#include "views/record_text.h"

namespace karuno {

// The stretches of `text` (a composed record text of `category` with its
// `pieces`) that made the record a hit, as the search's RecordMatcher finds
// them: for the whole-text search, each place of a term in the record's
// lines taken together as the search takes them (a term broken across two
// lines gives a stretch in each, a term on a field only in that field's
// line); for the condition search, each field slot's terms in that slot's
// field line, as folded. Sorted, without overlaps.
std::vector<ByteStretch> RecordMatchStretches(int category, std::string_view text,
                                              std::span<const RecordPiece> pieces, const ListQuery& query);

}  // namespace karuno
