// The fold as the table states it: at every character try the rows of its
// section in order; the first whose key is there wins, else the character is
// copied unchanged.

#include "matching/fold_by_rows.h"

#include "matching/fold_table.h"
#include "text/sjis_bytes.h"

namespace karuno {

namespace {

constexpr bool KeyIsAt(const FoldRow& row, const std::uint8_t* text) {
    // Keys hold no zero byte, so the comparison stops at the terminator at
    // the latest.
    for (std::size_t k = 0; k < row.keyLength; ++k) {
        if (text[k] != row.key[k]) return false;
    }
    return true;
}

constexpr bool StartsWith(const FoldRow& longer, const FoldRow& shorter) {
    if (shorter.keyLength > longer.keyLength) return false;
    for (std::size_t k = 0; k < shorter.keyLength; ++k) {
        if (longer.key[k] != shorter.key[k]) return false;
    }
    return true;
}

// Every row can win somewhere, never lengthens the text, and stands in the
// section its first key byte selects.
constexpr bool RowsAreWellFormed() {
    for (std::size_t s = 0; s < FoldTable.size(); ++s) {
        const auto rows = FoldTable[s];
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const FoldRow& row = rows[r];
            if (row.keyLength < 1 || row.keyLength > 4) return false;
            if (row.replacementLength > 2 || row.replacementLength > row.keyLength) return false;
            for (std::size_t k = 0; k < row.keyLength; ++k) {
                if (row.key[k] == 0x00 || row.key[k] == 0x20) return false;
            }
            if (SelectFoldSection(row.key[0]) != static_cast<FoldSectionId>(s)) return false;
            for (std::size_t earlier = 0; earlier < r; ++earlier) {
                if (StartsWith(row, rows[earlier])) return false;  // shadowed row
            }
        }
    }
    return true;
}

static_assert(RowsAreWellFormed());
static_assert(FoldTable[0].size() == 3 && FoldTable[1].size() == 30 && FoldTable[2].size() == 43 &&
              FoldTable[3].size() == 64 && FoldTable[4].size() == 93 && FoldTable[5].size() == 7 &&
              FoldTable[6].size() == 19 && FoldTable[7].size() == 4);

}  // namespace

FoldStep FoldOneByRows(const std::uint8_t* text, std::uint8_t* out) {
    const std::uint8_t first = text[0];
    for (const FoldRow& row : RowsForFirstByte(first)) {
        if (!KeyIsAt(row, text)) continue;
        for (std::size_t k = 0; k < row.replacementLength; ++k) out[k] = row.replacement[k];
        return {row.keyLength, row.replacementLength};
    }
    // No row: the character is copied, both bytes of a double-byte one. A
    // lead byte right before the terminator is copied alone.
    if (IsFoldLeadByte(first) && text[1] != 0x00) {
        const std::uint8_t second = text[1];
        out[0] = first;
        out[1] = second;
        return {2, 2};
    }
    out[0] = first;
    return {1, 1};
}

void FoldTextByRows(char* destination, const char* source) {
    const auto* in = reinterpret_cast<const std::uint8_t*>(source);
    auto* out = reinterpret_cast<std::uint8_t*>(destination);
    std::size_t i = 0;
    std::size_t o = 0;
    for (;;) {
        while (IsBlankByte(in[i])) ++i;
        if (in[i] == 0x00) break;
        const FoldStep step = FoldOneByRows(in + i, out + o);
        i += step.consumed;
        o += step.written;
    }
    out[o] = 0x00;
}

}  // namespace karuno
