#pragma once
// Tells, without folding a text, whether its folded form can hold every term
// of a folded pattern. It is a necessary condition only: a text it turns down
// never matches the pattern once folded, and a text it lets through is
// folded and matched as usual. The fuzzy whole-text search uses it to leave
// most records unfolded.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace karuno {

class FoldedTermFilter {
public:
    // `foldedPattern` as MatchPattern takes it, already folded.
    explicit FoldedTermFilter(const char* foldedPattern);

    // False only when FoldText of the `length` bytes at `text` cannot satisfy
    // the pattern.
    bool MayMatch(const char* text, std::size_t length) const;

private:
    // Two bytes that stand side by side in a term and that only copied
    // characters can write next to each other.
    struct CopiedPair {
        std::uint8_t first;
        std::uint8_t second;
    };

    bool MayHold(const CopiedPair& pair, const char* text, std::size_t length) const;

    bool foldEveryText_ = false;  // a range pattern
    std::vector<CopiedPair> copiedPairs_;
};

}  // namespace karuno
