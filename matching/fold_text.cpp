// The fast fold: the same result as the row-by-row fold, through lookups
// computed at compile time from the folding rows.
//
// Every key of the table is one or two bytes long except a few that start a
// katakana rendering (ティ, ｳﾞｧ, ...). So the first two bytes at the current
// position settle almost every step: the first byte picks a table of 256
// steps, the second byte picks the step in it. A step says how many bytes
// it reads and writes and which bytes it writes. Where a longer key may
// start, the step lists those keys to try before it settles.
//
// Most characters of a Japanese text are left as they are (hiragana, most
// kanji, digits, capitals). The text is therefore taken in blocks of 64
// bytes: byte masks tell where the characters start and which of them a row
// may change; the characters in between are copied as they stand, and only
// the marked ones go through a step.

#include "matching/fold_text.h"

#include <array>
#include <bit>
#include <cstring>

#include "matching/byte_masks.h"
#include "matching/fold_table.h"
#include "text/sjis_bytes.h"

namespace karuno {

namespace {

// One settled step. An output byte is `bytes[k]`, or'ed with the first
// byte's own output (`fromFirst`) or with the second byte of the text
// (`fromSecond`) where the mask is 0xFF. `consumed` 0 sends the step to the
// longer keys of `longKeys`.
struct FoldStepRule {
    std::uint8_t consumed = 1;
    std::uint8_t length = 0;
    std::uint8_t bytes[2] = {0, 0};
    std::uint8_t fromFirst = 0x00;
    std::uint8_t fromSecond = 0xFF;
    std::uint8_t longKeys = 0;
    std::uint8_t unused = 0;  // eight bytes a step, for plain indexing
};

struct FirstByteRule {
    std::uint8_t table = 0;
    std::uint8_t output = 0;  // what a one-byte step writes for this byte
};

// Keys longer than two bytes that begin with the same two bytes, in table
// order, and the step taken when none of them is there.
struct LongKeys {
    std::array<const FoldRow*, 4> rows{};
    std::uint8_t count = 0;
    FoldStepRule otherwise;
};

// How the steps of a first byte depend on the second byte.
enum class FirstByteKind : std::uint8_t {
    EmitOne,   // every step reads one byte and writes the byte's output
    EmitNone,  // every step reads one byte and writes nothing (blanks, removed signs)
    CopyPair,  // a lead byte that no row starts with: the character is copied
    Own,       // rows of two bytes or more start with it: a table of its own
};

// The shared tables come first, in the order of the kinds above.
constexpr std::size_t SharedTables = 3;

struct RowsFrom {
    const FoldRow* first = nullptr;
    bool any = false;
    bool allOneByte = true;
};

constexpr RowsFrom RowsStartingWith(std::uint8_t byte) {
    RowsFrom found;
    for (const FoldRow& row : RowsForFirstByte(byte)) {
        if (row.key[0] != byte) continue;
        if (!found.any) found.first = &row;
        found.any = true;
        if (row.keyLength != 1) found.allOneByte = false;
    }
    return found;
}

constexpr FirstByteKind KindOf(std::uint8_t byte) {
    if (IsBlankByte(byte)) return FirstByteKind::EmitNone;
    const RowsFrom rows = RowsStartingWith(byte);
    if (!rows.any) return IsFoldLeadByte(byte) ? FirstByteKind::CopyPair : FirstByteKind::EmitOne;
    if (rows.allOneByte) {
        return rows.first->replacementLength == 0 ? FirstByteKind::EmitNone : FirstByteKind::EmitOne;
    }
    return FirstByteKind::Own;
}

constexpr std::size_t CountOwnTables() {
    std::size_t count = 0;
    for (int byte = 1; byte < 256; ++byte) {
        if (KindOf(static_cast<std::uint8_t>(byte)) == FirstByteKind::Own) ++count;
    }
    return count;
}

constexpr FoldStepRule Writes(std::uint8_t consumed, std::uint8_t length, std::uint8_t first,
                              std::uint8_t second) {
    FoldStepRule step;
    step.consumed = consumed;
    step.length = length;
    step.bytes[0] = first;
    step.bytes[1] = length == 2 ? second : 0x00;
    // A step that writes fewer than two bytes writes the text's own second
    // byte back behind its output; that place is read already or is the
    // second byte itself, so folding in place stays exact.
    step.fromSecond = length == 2 ? 0x00 : 0xFF;
    return step;
}

constexpr FoldStepRule WritesRow(const FoldRow& row) {
    return Writes(row.keyLength, row.replacementLength, row.replacement[0], row.replacement[1]);
}

// The row walk at a character that starts with `first`, `second`, as far as
// these two bytes decide it; keys longer than two bytes are left out.
constexpr FoldStepRule SettleByTwoBytes(std::uint8_t first, std::uint8_t second) {
    for (const FoldRow& row : RowsForFirstByte(first)) {
        if (row.key[0] != first) continue;
        if (row.keyLength == 1) return WritesRow(row);
        if (row.keyLength == 2 && row.key[1] == second) return WritesRow(row);
    }
    if (IsFoldLeadByte(first) && second != 0x00) return Writes(2, 2, first, second);
    return Writes(1, 1, first, 0x00);  // also a lead byte cut off by the terminator
}

constexpr LongKeys LongKeysFrom(std::uint8_t first, std::uint8_t second) {
    LongKeys keys;
    for (const FoldRow& row : RowsForFirstByte(first)) {
        if (row.keyLength > 2 && row.key[0] == first && row.key[1] == second) keys.rows[keys.count++] = &row;
    }
    keys.otherwise = SettleByTwoBytes(first, second);
    return keys;
}

// The distinct first two bytes of the keys longer than two bytes.
constexpr std::size_t CountLongKeyPairs() {
    std::size_t count = 0;
    for (std::span<const FoldRow> section : FoldTable) {
        for (std::size_t r = 0; r < section.size(); ++r) {
            if (section[r].keyLength <= 2) continue;
            bool seen = false;
            for (std::size_t earlier = 0; earlier < r; ++earlier) {
                const FoldRow& row = section[earlier];
                if (row.keyLength > 2 && row.key[0] == section[r].key[0] && row.key[1] == section[r].key[1]) {
                    seen = true;
                }
            }
            if (!seen) ++count;
        }
    }
    return count;
}

constexpr std::size_t TableCount = SharedTables + CountOwnTables();
constexpr std::size_t LongKeyPairCount = CountLongKeyPairs();

struct FoldLookup {
    std::array<FirstByteRule, 256> byFirstByte{};
    std::array<std::array<FoldStepRule, 256>, TableCount> bySecondByte{};
    std::array<LongKeys, LongKeyPairCount> longKeys{};
};

constexpr FoldLookup BuildFoldLookup() {
    FoldLookup lookup;
    auto& emitOne = lookup.bySecondByte[static_cast<std::size_t>(FirstByteKind::EmitOne)];
    auto& emitNone = lookup.bySecondByte[static_cast<std::size_t>(FirstByteKind::EmitNone)];
    auto& copyPair = lookup.bySecondByte[static_cast<std::size_t>(FirstByteKind::CopyPair)];
    for (int second = 0; second < 256; ++second) {
        const auto byte = static_cast<std::uint8_t>(second);
        emitOne[second] = Writes(1, 1, 0x00, 0x00);
        emitOne[second].fromFirst = 0xFF;
        emitNone[second] = Writes(1, 0, 0x00, 0x00);
        copyPair[second] = byte == 0x00 ? Writes(1, 1, 0x00, 0x00) : Writes(2, 2, 0x00, 0x00);
        copyPair[second].fromFirst = 0xFF;
        copyPair[second].fromSecond = 0xFF;
    }

    std::size_t nextTable = SharedTables;
    std::size_t nextLongKeys = 0;
    for (int value = 1; value < 256; ++value) {
        const auto first = static_cast<std::uint8_t>(value);
        FirstByteRule& rule = lookup.byFirstByte[value];
        const FirstByteKind kind = KindOf(first);
        if (kind != FirstByteKind::Own) {
            rule.table = static_cast<std::uint8_t>(kind);
            rule.output = SettleByTwoBytes(first, 0x00).bytes[0];
            if (kind == FirstByteKind::CopyPair) rule.output = first;
            continue;
        }
        rule.table = static_cast<std::uint8_t>(nextTable);
        auto& table = lookup.bySecondByte[nextTable++];
        for (int secondValue = 0; secondValue < 256; ++secondValue) {
            const auto second = static_cast<std::uint8_t>(secondValue);
            const LongKeys keys = LongKeysFrom(first, second);
            if (keys.count == 0) {
                table[secondValue] = keys.otherwise;
                continue;
            }
            table[secondValue].consumed = 0;
            table[secondValue].longKeys = static_cast<std::uint8_t>(nextLongKeys);
            lookup.longKeys[nextLongKeys++] = keys;
        }
    }
    return lookup;
}

constexpr FoldLookup Lookup = BuildFoldLookup();

// The first of the longer keys that stands at `text`, whose first two bytes
// are known to match; the comparison stops at the terminator at the latest.
const FoldRow* LongKeyAt(const LongKeys& keys, const std::uint8_t* text) {
    for (std::size_t r = 0; r < keys.count; ++r) {
        const FoldRow& row = *keys.rows[r];
        std::size_t k = 2;
        while (k < row.keyLength && text[k] == row.key[k]) ++k;
        if (k == row.keyLength) return &row;
    }
    return nullptr;
}

// Folds the character that starts at in[i] (not the terminator) into
// out[o...]: returns the bytes read and adds the bytes written to `o`.
// `o` never passes `i`, every byte is read before its place may be written,
// and nothing is written past the place of the final terminator.
inline std::size_t FoldCharacter(const std::uint8_t* in, std::size_t i, std::uint8_t* out, std::size_t& o) {
    const std::uint8_t first = in[i];
    const FirstByteRule rule = Lookup.byFirstByte[first];
    const std::uint8_t second = in[i + 1];  // at most the terminator
    // A copy, not a reference: the output bytes may alias anything, and the
    // step must not be read again after each write.
    FoldStepRule step = Lookup.bySecondByte[rule.table][second];
    if (step.consumed == 0) {
        const LongKeys& keys = Lookup.longKeys[step.longKeys];
        if (const FoldRow* row = LongKeyAt(keys, in + i)) {
            const FoldRow found = *row;
            for (std::size_t k = 0; k < found.replacementLength; ++k) out[o + k] = found.replacement[k];
            o += found.replacementLength;
            return found.keyLength;
        }
        step = keys.otherwise;
    }
    // Both writes are made whatever the length, so that the common steps
    // take no branch; a step that writes nothing writes the same place
    // twice, and the next output or the terminator covers it.
    const auto written0 = static_cast<std::uint8_t>((rule.output & step.fromFirst) | step.bytes[0]);
    const auto written1 = static_cast<std::uint8_t>((second & step.fromSecond) | step.bytes[1]);
    const std::size_t secondPlace = o + (step.length != 0 ? 1 : 0);
    out[o] = written0;
    out[secondPlace] = written1;
    o += step.length;
    return step.consumed;
}

// ---- Blocks of characters that no row changes ----

// The lead bytes 0x81..0x9F and 0xE0..0xFF become one range when bit 0x20
// is flipped: 0xA1..0xDF.
inline constexpr std::uint8_t LeadByteFlip = 0x20;
inline constexpr ByteRange FlippedLeadBytes[] = {{0xA1, 0xDF}};

// The hiragana lead byte: its characters are left as they are for the trail
// bytes below, the hiragana but ゐ and ゑ (the full-width digits and letters
// of the same row, and ゐ and ゑ, are changed).
inline constexpr std::uint8_t HiraganaLead = 0x82;
inline constexpr ByteRange HiraganaLeadRange[] = {{HiraganaLead, HiraganaLead}};
inline constexpr ByteRange HiraganaKeptTrails[] = {{0x9B, 0xED}};

// The first bytes of every other character that a row may change, and the
// blank; a few bytes that no row starts with are inside, which costs only a
// step that copies them.
inline constexpr ByteRange ChangingFirstBytes[] = {
    {0x0A, 0x0D}, {0x20, 0x20}, {0x2E, 0x2E}, {0x5B, 0x7D}, {0x81, 0x81},
    {0x83, 0x83}, {0x90, 0x90}, {0x96, 0x9B}, {0xA5, 0xD1}, {0xE0, 0xE3},
};

constexpr bool MasksCoverEveryRow() {
    for (int value = 0; value < 256; ++value) {
        const auto byte = static_cast<std::uint8_t>(value);
        if (InRanges(FlippedLeadBytes, static_cast<std::uint8_t>(byte ^ LeadByteFlip)) != IsFoldLeadByte(byte)) return false;
        const RowsFrom rows = RowsStartingWith(byte);
        if (!IsBlankByte(byte) && !rows.any) continue;
        if (byte != HiraganaLead) {
            if (!InRanges(ChangingFirstBytes, byte)) return false;
            continue;
        }
        for (const FoldRow& row : RowsForFirstByte(byte)) {
            if (row.key[0] != byte) continue;
            if (row.keyLength < 2 || InRanges(HiraganaKeptTrails, row.key[1])) return false;
        }
    }
    return IsFoldLeadByte(HiraganaLead);
}

// A step always ends where a character ends: every key is made of whole
// characters (a lead byte and the byte after it, or single bytes).
constexpr bool KeysAreWholeCharacters() {
    for (std::span<const FoldRow> section : FoldTable) {
        for (const FoldRow& row : section) {
            std::size_t k = 0;
            while (k < row.keyLength) k += IsFoldLeadByte(row.key[k]) ? 2 : 1;
            if (k != row.keyLength) return false;
        }
    }
    return true;
}

static_assert(MasksCoverEveryRow());
static_assert(KeysAreWholeCharacters());

constexpr std::uint64_t EvenBits = 0x5555555555555555;
constexpr std::uint64_t OddBits = ~EvenBits;

// The trail bytes of a block whose byte 0 starts a character, from the mask
// of its bytes that have the value of a lead byte. After any other byte a
// character starts; so in a run of lead-valued bytes that begins at a
// character every second byte is a trail byte, and the byte after the run is
// one when the run's length is odd. Adding a run's first bit carries through
// the run to the bit after it, which tells the runs that start on even bits
// from those that start on odd bits.
constexpr std::uint64_t TrailBytes(std::uint64_t leads) {
    const std::uint64_t runStarts = leads & ~(leads << 1);
    const std::uint64_t evenCarried = leads + (runStarts & EvenBits);
    const std::uint64_t oddCarried = leads + (runStarts & OddBits);
    const std::uint64_t evenRuns = leads & ~evenCarried;
    const std::uint64_t oddRuns = leads & ~oddCarried;
    const std::uint64_t evenRunEnds = evenCarried & ~leads;
    const std::uint64_t oddRunEnds = oddCarried & ~leads;
    return ((evenRuns | evenRunEnds) & OddBits) | ((oddRuns | oddRunEnds) & EvenBits);
}

static_assert(TrailBytes(0b0) == 0);
static_assert(TrailBytes(0b1) == 0b10);           // a lead byte and its trail
static_assert(TrailBytes(0b11) == 0b10);          // a trail byte of lead value
static_assert(TrailBytes(0b111) == 0b1010);       // then the byte after the run
static_assert(TrailBytes(0b01110) == 0b10100);    // a run that starts on an odd bit

// FoldCharacter for the buffer of a block, which aliases neither the text
// nor the lookup: the step is read as one word.
inline std::size_t FoldMarkedCharacter(const std::uint8_t* in, std::size_t i, std::uint8_t* folded,
                                       std::size_t& o) {
    const std::uint8_t first = in[i];
    const std::uint8_t second = in[i + 1];
    const FirstByteRule rule = Lookup.byFirstByte[first];
    static_assert(sizeof(FoldStepRule) == sizeof(std::uint64_t));
    std::uint64_t word = 0;
    std::memcpy(&word, &Lookup.bySecondByte[rule.table][second], sizeof word);
    const auto step = std::bit_cast<FoldStepRule>(word);
    if (step.consumed == 0) return FoldCharacter(in, i, folded, o);
    folded[o] = static_cast<std::uint8_t>((rule.output & step.fromFirst) | step.bytes[0]);
    folded[o + 1] = static_cast<std::uint8_t>((second & step.fromSecond) | step.bytes[1]);
    o += step.length;
    return step.consumed;
}

// Bytes a block reads: its 64, the few after them that its last character
// or key may take, and the 32 more that copying a run may read.
constexpr std::size_t BlockReach = MaskBlockSize + 4 + 32;

// Folds the block of 64 bytes at in[i] (a character starts there, and at
// least BlockReach bytes of text follow) into `folded`; returns the bytes
// read, 64 or a few more when the last character or key goes on past the
// block, and sets `written`.
std::size_t FoldBlock(const std::uint8_t* in, std::size_t i, std::uint8_t* folded, std::size_t& written) {
    const std::uint8_t* block = in + i;
    const std::uint64_t leads = BlockMask<FlippedLeadBytes, LeadByteFlip>(block);
    const std::uint64_t starts = ~TrailBytes(leads);
    const std::uint64_t hiraganaRows =
        BlockMask<HiraganaLeadRange>(block) & ~BlockMask<HiraganaKeptTrails>(block + 1);
    std::uint64_t marked = starts & (BlockMask<ChangingFirstBytes>(block) | hiraganaRows);
    // A double-byte character at byte 63 ends with byte 64.
    const std::size_t blockEnd = MaskBlockSize + ((starts & leads) >> 63);

    std::size_t p = 0;  // the next byte of the block not folded yet
    std::size_t o = 0;
    while (marked != 0) {
        const auto q = static_cast<std::size_t>(std::countr_zero(marked));
        marked &= marked - 1;
        if (q < p) continue;  // read already by a longer key
        CopyInPieces(folded + o, block + p, q - p);
        o += q - p;
        p = q + FoldMarkedCharacter(in, i + q, folded, o);
    }
    if (p < blockEnd) {
        CopyInPieces(folded + o, block + p, blockEnd - p);
        o += blockEnd - p;
        p = blockEnd;
    }
    written = o;
    return p;
}

}  // namespace

void FoldText(char* destination, const char* source) {
    const auto* in = reinterpret_cast<const std::uint8_t*>(source);
    auto* out = reinterpret_cast<std::uint8_t*>(destination);
    const std::size_t length = std::strlen(source);
    std::size_t i = 0;
    std::size_t o = 0;
    // Each block is folded into a buffer of its own and moved out when it is
    // done: the output never passes what has been read, so folding in place
    // overwrites only bytes already folded.
    std::uint8_t folded[2 * BlockReach];
    while (i + BlockReach <= length) {
        std::size_t written = 0;
        i += FoldBlock(in, i, folded, written);
        CopyExactly(out + o, folded, written);
        o += written;
    }
    while (in[i] != 0x00) i += FoldCharacter(in, i, out, o);
    out[o] = 0x00;
}

std::string FoldedText(std::string_view sjis) {
    std::string folded(sjis);
    FoldText(folded.data(), folded.c_str());
    folded.resize(std::char_traits<char>::length(folded.c_str()));
    return folded;
}

}  // namespace karuno
