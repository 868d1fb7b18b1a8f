#pragma once
// The strong-fold whole-text match without folding every record: most
// records cannot hold a term, and that is seen in their own bytes. Each
// byte the strong fold writes comes from a character of the text that
// holds the byte itself, or from one of a few characters that write it
// without holding it (ロ and ろ write ﾛ, ㌔ writes ｷﾛ, ゞ writes ﾞ). So a
// record in which neither the term's chosen byte nor any such character
// stands cannot hold the term, and only the others are folded.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "matching/folded_search.h"
#include "matching/match_pattern.h"

namespace karuno {

// What a text's FoldText result must hold for its strong fold to hold
// `strongTerm` (strong-folded): for a term of one byte, the byte or a key
// of a row that writes it; for a longer one, for each pair of
// neighbouring bytes of the term, the words of which the folded text holds
// at least one, each read as the bytes that follow each other in it. Each
// step of the strong fold reads a key (a character, or a row's key) and
// writes its bytes or a row's; two neighbouring bytes it writes come from
// one step, whose key then stands in the folded text, or from two steps
// whose keys follow each other there, or have only dropped long vowel
// marks between them. A pair whose words would be too many to look up
// gives none: the text is then narrowed by the others alone.
using StrongSourceClauses = std::vector<std::vector<std::string>>;
StrongSourceClauses StrongTermSources(std::string_view strongTerm);

class StrongPatternSearch {
public:
    // `strongPattern` as MatchPattern takes it, strong-folded already; it
    // must outlive the search.
    explicit StrongPatternSearch(const char* strongPattern);

    // MatchPattern(StrongFolded(text), pattern); the text is left alone.
    bool Matches(std::string_view text);
    // The same for a text whose byte after its last is a NUL: folded
    // without a copy of its own, and left as it was.
    bool MatchesTerminated(char* text, std::size_t length);
    // The answer where it shows without the strong fold (the text cannot
    // hold a term, or holds every term as FoldText leaves it); nothing
    // otherwise. The text ends in a NUL, as for MatchesTerminated.
    std::optional<bool> FoundWithoutFolding(char* text, std::size_t length);

    // Whether a term of the pattern may stand in StrongFolded(text): false
    // only when it cannot.
    bool MayMatch(std::string_view text) const;

private:
    struct Anchor {
        unsigned char byte = 0;
        std::vector<std::string> writers;  // characters writing it without holding it
    };
    PreparedPattern pattern_;
    // For terms of characters that no row of the strong fold reads (and
    // long vowel marks between kana), a term found from a character's start
    // in FoldText's result stands in the strong fold as well: the search of
    // the fuzzy fold, which folds only around where a term may stand, finds
    // most hits of a frequent word without the strong fold.
    std::optional<FoldedPatternSearch> direct_;
    bool checkAnchors_ = false;  // false for a range or an empty term
    std::vector<Anchor> anchors_;  // one for each term
    std::string copy_;    // a text that ends in no NUL, with one
    std::string fuzzy_;   // FoldText's result
    std::string folded_;  // the strong fold of fuzzy_
};

}  // namespace karuno
