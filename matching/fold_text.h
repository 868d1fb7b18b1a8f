#pragma once
// Folding of Shift-JIS text into one canonical form, so that a pattern and
// the text it is compared with agree however they were typed: width, case,
// kana size, bracket kinds, some katakana renderings and old kanji forms.
// Index files hold folded text, so the rows must never change.

#include <string>
#include <string_view>

namespace karuno {

// Folds the zero-terminated `source` into `destination` (which may be the
// source itself). Never lengthens the text: a separate destination needs
// room for the source's length plus one, and folding in place leaves the
// bytes behind the new terminator untouched. A lead byte cut off by the
// terminator is copied as it is.
void FoldText(char* destination, const char* source);

// FoldText on a copy of `sjis`, up to its first NUL.
std::string FoldedText(std::string_view sjis);

}  // namespace karuno
