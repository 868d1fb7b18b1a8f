// The pattern matcher: first every comma-separated term as a substring of
// the text; when a term is missing, the whole pattern as a numeric range
// LOW-HIGH for the number at the start of the text.

#include "matching/match_pattern.h"

#include <cstdint>
#include <cstring>
#include <string_view>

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

// A term ends at the first comma that follows at least one of its bytes, so
// a comma that opens a term is part of it. Returns the end of the term.
const char* TermEnd(const char* start) {
    const char* end = start;
    if (*end != '\0') ++end;
    while (*end != '\0' && *end != Comma) ++end;
    return end;
}

// First test: every term occurs in the text, in any order, overlapping or
// not. An empty term (the empty pattern, or one that ends in a comma) is
// never found, and the empty text holds no term. memmem answers exactly as
// comparing the term afresh at every start position would, only faster.
bool AllTermsFound(std::string_view text, const char* pattern) {
    const char* start = pattern;
    for (;;) {
        const char* end = TermEnd(start);
        const std::string_view term(start, static_cast<std::size_t>(end - start));
        if (term.empty() || memmem(text.data(), text.size(), term.data(), term.size()) == nullptr) return false;
        if (*end == '\0') return true;
        start = end + 1;
    }
}

// Second test: the pattern LOW-HIGH, LOW- or -HIGH (missing LOW is 0, missing
// HIGH 65535) against the number the text starts with, which ends at the
// terminator, a line feed or a solidus.
bool NumberInRange(const char* text, const char* pattern) {
    const char* p = pattern;
    std::uint16_t low = 0;
    for (; *p != Minus; ++p) {
        if (!IsDigit(*p)) return false;  // the terminator included: no range
        low = AddDigit(low, *p);
    }
    ++p;
    std::uint16_t high = 0xFFFF;
    if (*p != '\0') {
        high = 0;
        for (; *p != '\0'; ++p) {
            if (!IsDigit(*p)) return false;
            high = AddDigit(high, *p);
        }
    }

    if (*text == '\0' || *text == LineFeed) return false;
    std::uint16_t number = 0;
    for (const char* t = text; *t != '\0' && *t != LineFeed && *t != Solidus; ++t) {
        if (!IsDigit(*t)) return false;
        number = AddDigit(number, *t);
    }
    return low <= number && number <= high;
}

}  // namespace

int MatchPattern(const char* text, const char* pattern) {
    if (AllTermsFound(text, pattern)) return 1;
    return NumberInRange(text, pattern) ? 1 : 0;
}

void StripBlanks(char* destination, const char* source) {
    const auto* in = reinterpret_cast<const std::uint8_t*>(source);
    auto* out = reinterpret_cast<std::uint8_t*>(destination);
    std::size_t o = 0;
    for (std::size_t i = 0;; ++i) {
        const std::uint8_t byte = in[i];
        if (byte == 0x0D || byte == 0x0A || byte == 0x20) continue;
        if (byte == 0x81 && in[i + 1] == 0x40) {  // ideographic space, wherever the pair stands
            ++i;
            continue;
        }
        out[o++] = byte;
        if (byte == 0x00) return;
    }
}

}  // namespace karuno
