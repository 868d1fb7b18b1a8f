#pragma once
// The fuzzy whole-text match without folding the whole text: whether
// FoldText of a text matches a folded pattern, found by folding only short
// stretches around the places where a term's rarest byte can come from.
//
// Every byte of a folded text is written by one step of the fold, begun at
// some place of the text: a copied character writes its own bytes, a row
// writes its replacement. So each occurrence of a term's chosen byte in the
// folded text comes from a copy of that byte (at its place or the one
// before, when it is the second byte of a character) or from a row whose
// replacement holds it (at the place where the row's key stands). Around
// each such place a stretch is folded from and to places where a step must
// begin (after a byte that ends every step it stands in), wide enough to
// hold the term on either side; folding is a concatenation at such places,
// so a term found in the stretch stands in the folded text, and a term of
// the folded text is found around the place its chosen byte came from.
// When the stretches of one text would add up to more than folding all of
// it, the text is folded whole instead.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "matching/byte_frequencies.h"
#include "matching/match_pattern.h"

namespace karuno {

class FoldedPatternSearch {
public:
    // `foldedPattern` as MatchPattern takes it, already folded; it must
    // outlive the search. Each term is looked for by the byte whose sources
    // stand least often in the text searched, by `counts` (of the unfolded
    // text; see byte_frequencies.h), or by the rank table.
    explicit FoldedPatternSearch(const char* foldedPattern);
    FoldedPatternSearch(const char* foldedPattern, const ByteCounts& counts);

    // MatchPattern(FoldText(text), pattern) for the zero-terminated text of
    // `length` bytes. The text is left as it was, or folded in place.
    bool Matches(char* text, std::size_t length);

    // Matches's answer, found by folding stretches alone; nothing when they
    // would cost more than folding the whole text, or the pattern is a
    // range or has an empty term. The text is left as it was.
    std::optional<bool> FindInStretches(char* text, std::size_t length);
    // Whether an occurrence of `term` at `at` of `folded` (a stretch of
    // FoldText's result that begins at a character) counts.
    using OccurrenceTest = bool (*)(std::string_view folded, std::size_t at, std::string_view term);
    // Whether every term stands in FoldText(text) where `counts` says it
    // counts, found as FindInStretches finds its terms.
    std::optional<bool> FindCounted(char* text, std::size_t length, OccurrenceTest counts);

private:
    // Bytes of the unfolded text where a step that writes the chosen byte
    // of a term may begin: one or the first two of a row's key, or the
    // chosen byte itself.
    struct Source {
        std::uint8_t bytes[4];  // the chosen byte, or a row's key
        std::uint8_t length;
        // The step of this source writes the chosen byte first (or last),
        // so the term's byte before (or after) it comes from another step.
        bool writesItFirst;
        bool writesItLast;
    };
    struct SearchedTerm {
        PreparedPattern::Term bytes;
        std::size_t chosen = 0;  // the place in the term of the byte looked for
        std::vector<Source> sources;
        std::vector<std::uint8_t> lookedFor;  // for each source, the place in it of the byte looked for
        // The keys of the rows whose replacement ends with the term's byte
        // before the chosen one, and of those whose replacement begins with
        // the byte after it; and, to pass over most places at once, which
        // bytes end the former and begin the latter.
        std::vector<Source> keysBefore;
        std::vector<Source> keysAfter;
        std::array<bool, 256> endsAKeyBefore{};
        std::array<bool, 256> beginsAKeyAfter{};
    };

    // Quick necessary tests before a stretch is folded: walking back from
    // the source (or on from its end) over bytes of steps that write
    // nothing, a step is met that may have written the term's byte before
    // the chosen one (or the byte after it): that byte copied, or a key of
    // a row that writes it.
    static bool ByteBeforeMayStand(const SearchedTerm& term, const Source& source, const char* text, std::size_t at);
    static bool ByteAfterMayStand(const SearchedTerm& term, const Source& source, const char* text,
                                  std::size_t length, std::size_t at);

    // Whether the term stands in the folded text; nothing when the
    // stretches would cost more than the budget left.
    std::optional<bool> FindTerm(const SearchedTerm& term, char* text, std::size_t length, std::size_t& budget);
    // Folds a stretch around `at` and looks for the term in it.
    std::optional<bool> FoundAround(const SearchedTerm& term, char* text, std::size_t length, std::size_t at,
                                    std::size_t& budget);
    // Folds text[from, to), where steps begin, into stretch_ from `into`;
    // returns the bytes written.
    std::size_t FoldPart(char* text, std::size_t from, std::size_t to, std::size_t into);

    const char* pattern_;
    OccurrenceTest counts_ = nullptr;  // every occurrence counts
    bool foldWhole_ = false;  // a range pattern, or an empty term
    std::vector<SearchedTerm> terms_;
    std::vector<char> stretch_;  // folded stretches
};

}  // namespace karuno
