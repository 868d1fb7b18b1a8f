// The fast fold: the same result as the row-by-row fold, through lookups
// computed at compile time from the folding rows.
//
// Every key of the table is one or two bytes long except a few that start a
// katakana rendering (ティ, ｳﾞｧ, ...). So the first two bytes at the current
// position settle almost every step: the first byte picks a table of 256
// steps, the second byte picks the step in it. A step says how many bytes
// it reads and writes and which bytes it writes. Where a longer key may
// start, the step lists those keys to try before it settles.

#include "matching/fold_text.h"

#include <array>

#include "matching/fold_table.h"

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
    for (const FoldRow& row : FoldSectionRows(SelectFoldSection(byte))) {
        if (row.key[0] != byte) continue;
        if (!found.any) found.first = &row;
        found.any = true;
        if (row.keyLength != 1) found.allOneByte = false;
    }
    return found;
}

constexpr FirstByteKind KindOf(std::uint8_t byte) {
    if (byte == 0x20) return FirstByteKind::EmitNone;
    const RowsFrom rows = RowsStartingWith(byte);
    if (!rows.any) return IsLeadByte(byte) ? FirstByteKind::CopyPair : FirstByteKind::EmitOne;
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
    for (const FoldRow& row : FoldSectionRows(SelectFoldSection(first))) {
        if (row.key[0] != first) continue;
        if (row.keyLength == 1) return WritesRow(row);
        if (row.keyLength == 2 && row.key[1] == second) return WritesRow(row);
    }
    if (IsLeadByte(first) && second != 0x00) return Writes(2, 2, first, second);
    return Writes(1, 1, first, 0x00);  // also a lead byte cut off by the terminator
}

constexpr LongKeys LongKeysFrom(std::uint8_t first, std::uint8_t second) {
    LongKeys keys;
    for (const FoldRow& row : FoldSectionRows(SelectFoldSection(first))) {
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

}  // namespace

void FoldText(char* destination, const char* source) {
    const auto* in = reinterpret_cast<const std::uint8_t*>(source);
    auto* out = reinterpret_cast<std::uint8_t*>(destination);
    std::size_t i = 0;
    std::size_t o = 0;
    while (in[i] != 0x00) i += FoldCharacter(in, i, out, o);
    out[o] = 0x00;
}

}  // namespace karuno
