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

// ---- StripBlanks ----

constexpr std::uint8_t IdeographicSpace[] = {0x81, 0x40};
inline constexpr ByteRange StrippedBytes[] = {{0x0A, 0x0A}, {0x0D, 0x0D}, {0x20, 0x20}};
inline constexpr ByteRange PairFirst[] = {{IdeographicSpace[0], IdeographicSpace[0]}};
inline constexpr ByteRange PairSecond[] = {{IdeographicSpace[1], IdeographicSpace[1]}};

constexpr bool IsStripped(std::uint8_t byte) { return InRanges(StrippedBytes, byte); }

constexpr bool StrippedBytesAgreeWithByteClasses() {
    for (int value = 0; value < 256; ++value) {
        const auto byte = static_cast<std::uint8_t>(value);
        if (IsStripped(byte) != IsStrippedByte(byte)) return false;
    }
    return true;
}
static_assert(StrippedBytesAgreeWithByteClasses());

// A block reads its 64 bytes, the one after them (the second byte of a
// pair) and up to 32 more when it copies a run.
constexpr std::size_t StripBlockReach = MaskBlockSize + 33;

// The bytes of the 64 at `block` to leave out. `pairGoesOn` says on entry
// that byte 0 is the second byte of a pair begun by the block before, and on
// return the same of the next block. A pair is left out wherever its two
// bytes stand side by side: its first byte, 0x81, is never the second byte
// of another pair.
std::uint64_t LeftOut(const std::uint8_t* block, bool& pairGoesOn) {
    const std::uint64_t seconds = (BlockMask<PairSecond>(block) >> 1) |
                                  (std::uint64_t{block[MaskBlockSize] == IdeographicSpace[1]} << 63);
    const std::uint64_t pairs = BlockMask<PairFirst>(block) & seconds;
    const std::uint64_t left = BlockMask<StrippedBytes>(block) | pairs | (pairs << 1) | (pairGoesOn ? 1U : 0U);
    pairGoesOn = (pairs >> 63) != 0;
    return left;
}

// Copies the 64 bytes at `block` but those of `left` into `stripped`;
// returns the bytes written.
std::size_t StripBlock(const std::uint8_t* block, std::uint64_t left, std::uint8_t* stripped) {
    std::size_t p = 0;
    std::size_t o = 0;
    while (left != 0) {
        const auto q = static_cast<std::size_t>(std::countr_zero(left));
        left &= left - 1;
        CopyInPieces(stripped + o, block + p, q - p);
        o += q - p;
        p = q + 1;
    }
    CopyInPieces(stripped + o, block + p, MaskBlockSize - p);
    return o + MaskBlockSize - p;
}

// ---- Matching the stripped text without stripping it ----

// Whether the byte at text[k] is one that StripBlanks leaves out.
bool IsLeftOut(const std::uint8_t* text, std::size_t k) {
    const std::uint8_t byte = text[k];
    if (IsStripped(byte)) return true;
    if (byte == IdeographicSpace[0]) return text[k + 1] == IdeographicSpace[1];
    return byte == IdeographicSpace[1] && k > 0 && text[k - 1] == IdeographicSpace[0];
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

void StripBlanks(char* destination, const char* source) {
    const auto* in = reinterpret_cast<const std::uint8_t*>(source);
    auto* out = reinterpret_cast<std::uint8_t*>(destination);
    const std::size_t length = std::strlen(source);
    std::size_t i = 0;
    std::size_t o = 0;
    // Blocks of 64 bytes, each stripped into a buffer of its own and moved
    // out when done: the output never passes what has been read, so
    // stripping in place overwrites only bytes already stripped.
    std::uint8_t stripped[2 * StripBlockReach];
    bool pairGoesOn = false;  // the last block ended with the 0x81 of a pair
    while (i + StripBlockReach <= length) {
        const std::uint64_t left = LeftOut(in + i, pairGoesOn);
        if (left == 0) {
            // Nothing to leave out: in place and before the first loss the
            // block stands where it is already.
            if (out + o != in + i) MoveBlock(out + o, in + i);
            o += MaskBlockSize;
        } else {
            const std::size_t written = StripBlock(in + i, left, stripped);
            CopyExactly(out + o, stripped, written);
            o += written;
        }
        i += MaskBlockSize;
    }
    if (pairGoesOn) ++i;  // the 0x40 of that pair
    for (;; ++i) {
        const std::uint8_t byte = in[i];
        if (IsStripped(byte)) continue;
        if (byte == IdeographicSpace[0] && in[i + 1] == IdeographicSpace[1]) {  // wherever the pair stands
            ++i;
            continue;
        }
        out[o++] = byte;
        if (byte == 0x00) return;
    }
}

}  // namespace karuno
