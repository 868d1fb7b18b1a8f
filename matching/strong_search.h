#pragma once
// The strong-fold whole-text match without folding every record: most
// records cannot hold a term, and that is seen in their own bytes. Each
// byte the strong fold writes comes from a character of the text that
// holds the byte itself, or from one of a few characters that write it
// without holding it (ロ and ろ write ﾛ, ㌔ writes ｷﾛ, ゞ writes ﾞ). So a
// record in which neither the term's chosen byte nor any such character
// stands cannot hold the term, and only the others are folded.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "matching/match_pattern.h"

namespace karuno {

class StrongPatternSearch {
public:
    // `strongPattern` as MatchPattern takes it, strong-folded already; it
    // must outlive the search.
    explicit StrongPatternSearch(const char* strongPattern);

    // MatchPattern(StrongFolded(text), pattern); the text is left alone.
    bool Matches(std::string_view text);

    // Whether a term of the pattern may stand in StrongFolded(text): false
    // only when it cannot.
    bool MayMatch(std::string_view text) const;

private:
    struct Anchor {
        unsigned char byte = 0;
        std::vector<std::string> writers;  // characters writing it without holding it
    };
    PreparedPattern pattern_;
    bool checkAnchors_ = false;  // false for a range or an empty term
    std::vector<Anchor> anchors_;  // one for each term
    std::string folded_;
};

}  // namespace karuno
