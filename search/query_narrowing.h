#pragma once
// Whether one whole-text query finds only records that another finds, so
// that a search for it may read only the other's hits: the find box's
// next key usually adds to what was typed, and its search then goes
// through the previous hits alone.

#include "search/record_matcher.h"

namespace karuno {

// True when every record that `narrower` finds in `category` is one that
// `wider` finds there, whatever the record: both at the same level, memos
// searched alike, both no more than words (RecordMatcher::WordClauses),
// and every clause of `wider` held by a clause of `narrower` each of whose
// words holds, from one of its characters on, a word of that clause.
// False whenever that cannot be told (a range, a field, a negated or
// romaji term, a query the category cannot take).
bool Narrows(const WholeTextQuery& narrower, const WholeTextQuery& wider, int category);

}  // namespace karuno
