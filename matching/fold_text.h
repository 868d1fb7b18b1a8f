#pragma once
// Folding of Shift-JIS text into one canonical form, so that a pattern and
// the text it is compared with agree however they were typed: width, case,
// kana size, bracket kinds, some katakana renderings and old kanji forms.
// Index files hold folded text, so the rows must never change.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace karuno {

// One row of the folding table: a key of 1..4 bytes and a replacement of
// 0..2 bytes (0 removes the key).
struct FoldRow {
    std::uint8_t key[4];
    std::uint8_t keyLength;
    std::uint8_t replacement[2];
    std::uint8_t replacementLength;
};

// The rows of the section that the byte `first` selects, in table order;
// empty for bytes that select no section.
std::span<const FoldRow> FoldSection(std::uint8_t first);

// Folds the zero-terminated `source` into `destination` (which may be the
// source itself). Never lengthens the text: a separate destination needs
// room for the source's length plus one, and folding in place leaves the
// bytes behind the new terminator untouched. A lead byte cut off by the
// terminator is copied as it is.
void FoldText(char* destination, const char* source);

// FoldText on a copy of `sjis`, up to its first NUL.
std::string FoldedText(std::string_view sjis);

// The same fold done by trying the table's rows one by one at every
// position. FoldText gives exactly its bytes through lookups built from the
// same rows; this one stays as their plain statement.
void FoldTextByRows(char* destination, const char* source);

}  // namespace karuno
