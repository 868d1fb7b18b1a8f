// The pattern matcher: first every comma-separated term as a substring of
// the text; when a term is missing, the whole pattern as a numeric range
// LOW-HIGH for the number at the start of the text.

#include "matching/match_pattern.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "matching/byte_frequencies.h"
#include "matching/byte_masks.h"
#include "text/sjis_bytes.h"

namespace karuno {

namespace {

constexpr char Comma = 0x2C;
constexpr char Minus = 0x2D;
constexpr char Solidus = 0x2F;
constexpr char LineFeed = 0x0A;

constexpr bool IsDigit(char byte) { return byte >= '0' && byte <= '9'; }

// Decimal digits counted in 16 bits: a larger number keeps its low 16 bits
// (70000 reads as 4464).
constexpr std::uint16_t AddDigit(std::uint16_t value, char digit) {
    return static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(digit - '0'));
}

// The place in `term` of a second byte to test beside its rarest one: the
// rarest of the others (for a term of one byte, that byte itself).
std::size_t SecondRarestByteAt(std::string_view term, std::size_t rarest) {
    if (term.size() < 2) return rarest;
    std::size_t second = rarest == 0 ? 1 : 0;
    for (std::size_t k = 0; k < term.size(); ++k) {
        if (k != rarest && ByteFrequencyRank[static_cast<std::uint8_t>(term[k])] <
                               ByteFrequencyRank[static_cast<std::uint8_t>(term[second])])
            second = k;
    }
    return second;
}

using Term = PreparedPattern::Term;

Term PrepareTerm(std::string_view bytes) {
    const std::size_t rarest = RarestByteAt(bytes);
    return {bytes, rarest, SecondRarestByteAt(bytes, rarest)};
}

// Whether the term (at least one byte) occurs in `text`. Only where the
// term's rarest byte stands, and its second rarest at the right distance,
// is the whole term compared: 16 places at a time in longer texts, from
// one rarest byte to the next in the rest.
bool ContainsTerm(std::string_view text, const Term& term) {
    const std::string_view bytes = term.bytes;
    if (bytes.size() > text.size()) return false;
    const std::size_t rarest = term.rarest;
    const std::size_t second = term.second;
    const std::size_t starts = text.size() - bytes.size() + 1;  // the places where the term can start
    std::size_t p = 0;
#if defined(KARUNO_USE_SSE2)
    const __m128i rarestByte = _mm_set1_epi8(bytes[rarest]);
    const __m128i secondByte = _mm_set1_epi8(bytes[second]);
    for (; p + 16 <= starts; p += 16) {
        const __m128i atRarest = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + p + rarest));
        const __m128i atSecond = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + p + second));
        auto candidates = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(atRarest, rarestByte), _mm_cmpeq_epi8(atSecond, secondByte))));
        while (candidates != 0) {
            const auto at = p + static_cast<std::size_t>(std::countr_zero(candidates));
            if (std::memcmp(text.data() + at, bytes.data(), bytes.size()) == 0) return true;
            candidates &= candidates - 1;
        }
    }
#endif
    while (p < starts) {
        const void* found = std::memchr(text.data() + p + rarest, bytes[rarest], starts - p);
        if (found == nullptr) return false;
        p = static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) - rarest;
        if (text[p + second] == bytes[second] && std::memcmp(text.data() + p, bytes.data(), bytes.size()) == 0)
            return true;
        ++p;
    }
    return false;
}

// First test: every term occurs in the text, in any order, overlapping or
// not. An empty term (the empty pattern, or one that ends in a comma) is
// never found, and the empty text holds no term. ContainsTerm answers
// exactly as comparing the term afresh at every start position would, only
// faster.
bool AllTermsFound(std::string_view text, const char* pattern) {
    return EveryTerm(pattern,
                     [text](std::string_view term) { return !term.empty() && ContainsTerm(text, PrepareTerm(term)); });
}

// Second test: the range against the number the text starts with, which
// ends at the terminator (or the end of the bytes), a line feed or a solidus.
bool NumberInRange(std::string_view text, const NumericRange& range) {
    if (text.empty() || text.front() == '\0' || text.front() == LineFeed) return false;
    std::uint16_t number = 0;
    for (char byte : text) {
        if (byte == '\0' || byte == LineFeed || byte == Solidus) break;
        if (!IsDigit(byte)) return false;
        number = AddDigit(number, byte);
    }
    return range.low <= number && number <= range.high;
}

bool NumberInRange(const char* text, const char* pattern) {
    const std::optional<NumericRange> range = ReadRange(pattern);
    return range && NumberInRange(text, *range);
}

// ---- Matching the stripped text without stripping it ----

// Whether the byte at text[k] is one that StripBlanks leaves out.
bool IsLeftOut(const std::uint8_t* text, std::size_t k) {
    const std::uint8_t byte = text[k];
    if (IsStrippedByte(byte)) return true;
    if (byte == IdeographicSpacePair[0]) return text[k + 1] == IdeographicSpacePair[1];
    return byte == IdeographicSpacePair[1] && k > 0 && text[k - 1] == IdeographicSpacePair[0];
}

// Whether the bytes of `rest` are the next bytes kept after text[at].
bool KeptBytesFollow(std::string_view text, std::size_t at, std::string_view rest) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::size_t k = 0;
    for (std::size_t p = at + 1; k < rest.size() && p < text.size(); ++p) {
        if (IsLeftOut(bytes, p)) continue;
        if (text[p] != rest[k]) return false;
        ++k;
    }
    return k == rest.size();
}

// Whether the bytes of `before` are the bytes kept just before text[at].
bool KeptBytesPrecede(std::string_view text, std::size_t at, std::string_view before) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::size_t k = before.size();
    for (std::size_t p = at; k > 0;) {
        if (p == 0) return false;
        --p;
        if (IsLeftOut(bytes, p)) continue;
        if (text[p] != before[k - 1]) return false;
        --k;
    }
    return true;
}

// Whether `term` occurs in the text as StripBlanks would leave it: its
// bytes are bytes kept, with nothing but bytes left out in between. The
// search stops only where the term's rarest byte stands (memchr passes over
// the rest faster than any test of two bytes at a time) and looks from there
// both ways.
bool ContainsTermStripped(std::string_view text, std::string_view term, std::size_t anchor) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    for (std::size_t at = anchor; at < text.size(); ++at) {
        const void* found = std::memchr(text.data() + at, term[anchor], text.size() - at);
        if (found == nullptr) return false;
        at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        if (IsLeftOut(bytes, at)) continue;
        if (KeptBytesFollow(text, at, term.substr(anchor + 1)) && KeptBytesPrecede(text, at, term.substr(0, anchor)))
            return true;
    }
    return false;
}

}  // namespace

PreparedPattern::Term PreparedPattern::Prepare(std::string_view bytes) { return PrepareTerm(bytes); }

bool PreparedPattern::Contains(std::string_view text, const Term& term) { return ContainsTerm(text, term); }

std::string_view TermAt(const char* start) {
    const char* end = start;
    if (*end != '\0') ++end;  // the first byte belongs to the term, a comma too
    while (*end != '\0' && *end != Comma) ++end;
    return {start, static_cast<std::size_t>(end - start)};
}

std::optional<NumericRange> ReadRange(const char* pattern) {
    NumericRange range;
    const char* p = pattern;
    range.low = 0;
    for (; *p != Minus; ++p) {
        if (!IsDigit(*p)) return std::nullopt;  // the terminator included: no range
        range.low = AddDigit(range.low, *p);
    }
    ++p;
    range.high = 0xFFFF;
    if (*p != '\0') {
        range.high = 0;
        for (; *p != '\0'; ++p) {
            if (!IsDigit(*p)) return std::nullopt;
            range.high = AddDigit(range.high, *p);
        }
    }
    return range;
}

bool MatchStrippedText(char* text, const char* pattern) {
    if (ReadRange(pattern)) {
        // The range test reads the stripped text's first bytes.
        StripBlanks(text, text);
        return MatchPattern(text, pattern);
    }
    const std::string_view whole(text);
    return EveryTerm(pattern, [whole](std::string_view term) {
        return !term.empty() && ContainsTermStripped(whole, term, RarestByteAt(term));
    });
}

bool ContainsStripped(std::string_view text, std::string_view word) {
    return !word.empty() && ContainsTermStripped(text, word, RarestByteAt(word));
}

StrippedPatternSearch::StrippedPatternSearch(const char* pattern, const ByteCounts& counts)
    : pattern_(pattern), range_(ReadRange(pattern).has_value()) {
    EveryTerm(pattern, [&](std::string_view term) {
        if (term.empty()) hasEmptyTerm_ = true;
        terms_.push_back({term, RarestByteAt(term, counts)});
        return !term.empty();
    });
}

bool StrippedPatternSearch::Matches(char* text) const {
    if (range_) return MatchStrippedText(text, pattern_);
    if (hasEmptyTerm_) return false;
    const std::string_view whole(text);
    return std::all_of(terms_.begin(), terms_.end(),
                       [whole](const Term& term) { return ContainsTermStripped(whole, term.bytes, term.anchor); });
}

bool MatchPattern(const char* text, const char* pattern) {
    return AllTermsFound(text, pattern) || NumberInRange(text, pattern);
}

PreparedPattern::PreparedPattern(const char* pattern) : range_(ReadRange(pattern)) {
    EveryTerm(pattern, [this](std::string_view term) {
        if (term.empty()) hasEmptyTerm_ = true;
        terms_.push_back(PrepareTerm(term));
        return true;
    });
}

bool PreparedPattern::Matches(std::string_view whole) const {
    const auto found = [whole](const Term& term) { return ContainsTerm(whole, term); };
    if (!hasEmptyTerm_ && std::all_of(terms_.begin(), terms_.end(), found)) return true;
    return range_ && NumberInRange(whole, *range_);
}

}  // namespace karuno
