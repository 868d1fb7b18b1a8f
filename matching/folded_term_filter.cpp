// Why the filter can be trusted: folding writes every byte of its output by
// one of two kinds of step. A copy step writes the bytes of one character of
// the text as they stand; a row step writes a row's replacement in place of
// the row's key. Between two steps that write, there may be steps that write
// nothing: skipped blanks and rows whose replacement is empty. Take two bytes
// a b that stand side by side in a term, where no row's replacement ends
// with a, begins with b or holds "a b". Where a b stand side by side in the
// folded text, copy steps wrote them, so in the unfolded text either "a b"
// stands as it is, or the byte after a is the first byte of a blank or of a
// removing row's key. A term is found only where all its adjacent bytes
// stand side by side, so a text for which one such pair fails both cannot
// match. Pairs that a row could write are not checked: each pair is
// necessary on its own, and those are often let through anyway while each
// key they bring would cost a search of its own.
#include "matching/folded_term_filter.h"

#include <array>
#include <cstring>
#include <string_view>

#include "matching/fold_table.h"
#include "matching/match_pattern.h"

namespace karuno {

namespace {

// First bytes of the steps that write nothing.
constexpr std::array<bool, 256> WriteNothingStarts() {
    std::array<bool, 256> starts{};
    starts[0x20] = true;
    for (std::span<const FoldRow> section : FoldTable)
        for (const FoldRow& row : section)
            if (row.replacementLength == 0) starts[row.key[0]] = true;
    return starts;
}

constexpr std::array<bool, 256> StartsOfStepsWritingNothing = WriteNothingStarts();

bool WritesNextTo(const FoldRow& row, std::uint8_t first, std::uint8_t second) {
    if (row.replacementLength == 0) return false;
    if (row.replacement[row.replacementLength - 1] == first) return true;
    if (row.replacement[0] == second) return true;
    return row.replacementLength == 2 && row.replacement[0] == first && row.replacement[1] == second;
}

bool SomeRowWritesNextTo(std::uint8_t first, std::uint8_t second) {
    for (std::span<const FoldRow> section : FoldTable)
        for (const FoldRow& row : section)
            if (WritesNextTo(row, first, second)) return true;
    return false;
}

}  // namespace

FoldedTermFilter::FoldedTermFilter(const char* foldedPattern) {
    // A range's number is read from the folded text, whatever its terms.
    foldEveryText_ = ReadRange(foldedPattern).has_value();
    if (foldEveryText_) return;
    EveryTerm(foldedPattern, [this](std::string_view term) {
        for (std::size_t k = 0; k + 1 < term.size(); ++k) {
            const auto first = static_cast<std::uint8_t>(term[k]);
            const auto second = static_cast<std::uint8_t>(term[k + 1]);
            if (!SomeRowWritesNextTo(first, second)) copiedPairs_.push_back({first, second});
        }
        return true;
    });
}

bool FoldedTermFilter::MayHold(const CopiedPair& pair, const char* text, std::size_t length) const {
    const std::uint8_t bytes[2] = {pair.first, pair.second};
    if (memmem(text, length, bytes, 2) != nullptr) return true;
    const char* end = text + length;
    for (const char* p = text; p < end; ++p) {
        p = static_cast<const char*>(std::memchr(p, pair.first, static_cast<std::size_t>(end - p)));
        if (p == nullptr) break;
        if (p + 1 < end && StartsOfStepsWritingNothing[static_cast<std::uint8_t>(p[1])]) return true;
    }
    return false;
}

bool FoldedTermFilter::MayMatch(const char* text, std::size_t length) const {
    if (foldEveryText_) return true;
    for (const CopiedPair& pair : copiedPairs_)
        if (!MayHold(pair, text, length)) return false;
    return true;
}

}  // namespace karuno
