#pragma once
// The one comparison the searches make: comma-separated terms that must all
// occur in the text, or else a numeric range for the number at its start.
// The pattern's grammar (TermAt, EveryTerm, ReadRange) is declared here so
// that whatever reasons about patterns divides them the same way.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "matching/byte_frequencies.h"
#include "matching/strip_blanks.h"  // the text MatchStrippedText matches

namespace karuno {

// The term that begins at `start`: it ends at the first comma that follows
// at least one of its bytes, or at the pattern's end. A comma that opens a
// term is part of it; a pattern ending in a comma has an empty last term.
std::string_view TermAt(const char* start);

// Calls `visit` with each term of the zero-terminated pattern in order until
// one call returns false; true when every call returned true.
template <typename Visit>
bool EveryTerm(const char* pattern, Visit&& visit) {
    for (const char* start = pattern;;) {
        const std::string_view term = TermAt(start);
        if (!visit(term)) return false;
        if (start[term.size()] == '\0') return true;
        start += term.size() + 1;
    }
}

// A pattern read as the numeric range LOW-HIGH, LOW- or -HIGH (a missing LOW
// is 0, a missing HIGH 65535); the digits count in 16 bits.
struct NumericRange {
    std::uint16_t low = 0;
    std::uint16_t high = 0xFFFF;
};

// The pattern as a range; nothing when any byte but digits and one minus
// sign stands in it.
std::optional<NumericRange> ReadRange(const char* pattern);


// True when the zero-terminated text satisfies the zero-terminated pattern.
bool MatchPattern(const char* text, const char* pattern);

// A pattern divided and read once, for matching many texts: Matches gives
// MatchPattern's answer without dividing the pattern again for every text.
// The pattern's bytes must outlive it.
class PreparedPattern {
public:
    explicit PreparedPattern(const char* pattern);
    bool Matches(const char* text) const { return Matches(std::string_view(text)); }
    // The text's bytes as a zero-terminated text holding them (no NUL).
    bool Matches(std::string_view text) const;

    // A term with the places of the bytes its search looks for first.
    struct Term {
        std::string_view bytes;
        std::size_t rarest = 0;  // its rarest byte
        std::size_t second = 0;  // the rarest of the others
    };

    static Term Prepare(std::string_view bytes);
    // Whether the term (at least one byte) occurs in `text`: the term search
    // of MatchPattern, which looks first for the term's rarest bytes.
    static bool Contains(std::string_view text, const Term& term);

private:
    std::vector<Term> terms_;
    bool hasEmptyTerm_ = false;  // never found: only the range can match
    std::optional<NumericRange> range_;
};

// MatchPattern on the text as StripBlanks would leave it. Terms are looked
// for across the bytes StripBlanks leaves out, so that the text need not be
// stripped first; for a range pattern, which reads the stripped text's
// start, the text is stripped in place. The text is therefore left either
// as it was or stripped.
bool MatchStrippedText(char* text, const char* pattern);

// Whether the text as StripBlanks would leave it holds the word `word` (at
// least one byte; no pattern grammar: a comma is a byte like any other),
// found across the bytes StripBlanks leaves out, without stripping the
// text or copying it.
bool ContainsStripped(std::string_view text, std::string_view word);

// MatchStrippedText with the pattern divided once and each term looked for
// by the byte that is rarest in the text searched (by `counts`, see
// byte_frequencies.h): the same answers for any counts. The pattern's bytes
// must outlive it.
class StrippedPatternSearch {
public:
    StrippedPatternSearch(const char* pattern, const ByteCounts& counts);
    bool Matches(char* text) const;

private:
    struct Term {
        std::string_view bytes;
        std::size_t anchor = 0;  // the place of the byte looked for
    };
    const char* pattern_;
    bool range_ = false;          // a range pattern: the text is stripped first
    bool hasEmptyTerm_ = false;  // never found
    std::vector<Term> terms_;
};


}  // namespace karuno
