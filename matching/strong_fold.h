#pragma once
// The strong fold, あいまい検索（強）: FoldText, then the rows of
// strong_fold_table.h over its result. Hiragana and katakana meet, so do
// the long vowel signs, a word's last long vowel mark and its absence, ヴ
// written with ゛, iteration marks and what they repeat, code page 932's
// duplicate codes, variant kanji and enclosed forms. Unlike FoldText it may
// lengthen a text (㈱ becomes (株)), so it never works in place.

#include <string>
#include <string_view>
#include <vector>

namespace karuno {

// Bytes [begin, end) of the text a step read.
struct ReadBytes {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The strong rows over `folded`, a text FoldText has folded, appended to
// `out`. With `read`, for every byte appended, the bytes of `folded` that
// the step writing it read.
void StrongFoldFolded(std::string_view folded, std::string& out, std::vector<ReadBytes>* read = nullptr);

// The strong fold of `text` (FoldText, then the strong rows): `out` is
// replaced. A NUL in `text` ends it.
void StrongFoldText(std::string_view text, std::string& out);
std::string StrongFolded(std::string_view text);

}  // namespace karuno
