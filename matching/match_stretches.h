#pragma once
// Where a pattern matched: the stretches of a text's own bytes that the
// terms of the pattern were found in, for showing a hit's matches. The text
// is prepared as the whole-text search prepares it (folded, or stripped of
// blanks and line breaks), the terms are looked for in that form, and each
// place found is mapped back to the bytes of the text it came from.

#include <cstddef>
#include <string_view>
#include <vector>

#include "matching/fold_level.h"
#include "matching/word_set_search.h"

namespace karuno {

// Bytes [begin, end) of the text as given.
struct ByteStretch {
    std::size_t begin = 0;
    std::size_t end = 0;
    friend bool operator==(const ByteStretch&, const ByteStretch&) = default;
};

// Every place in `text` where a term of `pattern` stands once `text` is
// prepared at `level` (stripped of blanks, folded, or strong-folded);
// `pattern` is prepared the same way, as MatchPattern takes it. A stretch
// covers every byte of the text that went into the found bytes, together
// with the blanks or removed bytes between them; with the strong fold a
// found byte may come from a character that wrote several (㈱). When no
// term is found but the pattern is a numeric range that the prepared
// text's leading number falls into, that number is the one stretch. Sorted
// and without overlaps: stretches that touch or overlap are joined.
std::vector<ByteStretch> MatchStretches(std::string_view text, const char* pattern, FoldLevel level);

// Every place of one word (no terms, no range), prepared at `level` as the
// text is, in `text`.
std::vector<ByteStretch> WordStretches(std::string_view text, std::string_view word, FoldLevel level);

// Every place of any of the words of `words` (prepared at `level` as the
// text is) in `text`.
std::vector<ByteStretch> WordSetStretches(std::string_view text, const WordSetSearch& words, FoldLevel level);

// The stretches sorted, those that touch or overlap joined into one.
std::vector<ByteStretch> JoinedStretches(std::vector<ByteStretch> stretches);

}  // namespace karuno
