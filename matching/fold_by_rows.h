#pragma once
// The row-by-row fold: the plain statement of the folding rows that the
// fast fold (matching/fold_text.h) is checked against, and its one step,
// shared with the fast fold where a key longer than one character may start.

#include <cstddef>
#include <cstdint>

namespace karuno {

struct FoldStep {
    std::size_t consumed;  // bytes read from the text
    std::size_t written;   // bytes written to the output
};

// Folds the character at `text` (neither a blank nor the terminator) into
// `out`, which may lie at or before `text`: every byte needed is read before
// the first byte is written.
FoldStep FoldOneByRows(const std::uint8_t* text, std::uint8_t* out);

// The fold of FoldText done by trying the table's rows one by one at every
// position. FoldText gives exactly its bytes through lookups built from the
// same rows; this one stays as their plain statement.
void FoldTextByRows(char* destination, const char* source);

}  // namespace karuno
