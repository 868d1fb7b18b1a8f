#pragma once
// One step of the row-by-row fold, shared by the reference fold and by the
// fast fold where a key longer than one character may start.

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

}  // namespace karuno
