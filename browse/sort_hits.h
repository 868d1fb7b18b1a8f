#pragma once
// The list the user steps through, ordered by a field of its records: by
// the year field's year key, or by any other field line's text as the
// strong fold reads it (hiragana and katakana, full and half width, long
// vowel marks alike; kanji in JIS order, which for the first level of
// kanji is the order of their readings), the record's serial breaking
// ties. Stepping through the list (Enter, previous and next, F3) follows
// the order the list shows.

#include "browse/engine.h"

namespace karuno {

struct HitOrder {
    int field = -1;  // the field line the hits are ordered by; -1: as the search or listing left them
    bool descending = false;
};

// Orders the hits of the engine's list (the current category's) by
// `order`: nothing changes for a field of -1. Each hit keeps its year key.
void SortHits(Engine& engine, const HitOrder& order);

}  // namespace karuno
