// The fast fold: the same result as the row-by-row fold, through lookups
// that are computed at compile time from the folding rows. The byte at the
// current position says what to do: end, emit one byte or none, copy a
// double-byte character, look the character up by its second byte, or (where
// a key longer than the character may start) try the rows as the table does.

#include "matching/fold_text.h"

#include <array>

#include "matching/fold_by_rows.h"
#include "matching/fold_table.h"

namespace karuno {

namespace {

enum class ByteAction : std::uint8_t {
    End,       // the terminator
    Emit,      // consume one byte, write `length` (0 or 1) bytes
    CopyPair,  // a lead byte no row starts with: copy the character
    ByPair,    // a lead byte whose rows all have two-byte keys or longer
    ByRows,    // a byte that starts keys of several lengths
};

struct ByteRule {
    ByteAction action = ByteAction::Emit;
    std::uint8_t length = 0;
    std::uint8_t byte = 0;
    std::uint8_t pairTable = 0;  // for ByPair
};

// What to do with the character of a given lead and second byte; consumed 0
// sends it to the rows (a longer key starts with it).
struct PairRule {
    std::uint8_t consumed = 0;
    std::uint8_t length = 0;
    std::uint8_t bytes[2] = {0, 0};
};

struct RowsStartingWith {
    const FoldRow* first = nullptr;  // the first in table order
    bool any = false;
    bool allOneByte = true;
    bool allAtLeastTwoBytes = true;
    bool anyLongerThanTwo = false;
};

constexpr RowsStartingWith FindRows(std::uint8_t lead, int second) {
    RowsStartingWith found;
    for (const FoldRow& row : FoldSectionRows(SelectFoldSection(lead))) {
        if (row.key[0] != lead) continue;
        if (second >= 0 && (row.keyLength < 2 || row.key[1] != second)) continue;
        if (!found.any) found.first = &row;
        found.any = true;
        if (row.keyLength != 1) found.allOneByte = false;
        if (row.keyLength < 2) found.allAtLeastTwoBytes = false;
        if (row.keyLength > 2) found.anyLongerThanTwo = true;
    }
    return found;
}

constexpr bool UsesPairTable(std::uint8_t byte) {
    const RowsStartingWith rows = FindRows(byte, -1);
    return byte != 0x00 && IsLeadByte(byte) && rows.any && rows.allAtLeastTwoBytes;
}

constexpr std::size_t CountPairTables() {
    std::size_t count = 0;
    for (int byte = 0; byte < 256; ++byte) {
        if (UsesPairTable(static_cast<std::uint8_t>(byte))) ++count;
    }
    return count;
}

constexpr std::size_t PairTableCount = CountPairTables();

struct FoldLookup {
    std::array<ByteRule, 256> byFirstByte{};
    std::array<std::array<PairRule, 256>, PairTableCount> bySecondByte{};
};

constexpr PairRule MakePairRule(std::uint8_t lead, std::uint8_t second) {
    PairRule rule;
    if (second == 0x00) {  // a lead byte cut off by the terminator: copied alone
        rule.consumed = 1;
        rule.length = 1;
        rule.bytes[0] = lead;
        return rule;
    }
    const RowsStartingWith rows = FindRows(lead, second);
    if (!rows.any) {
        rule.consumed = 2;
        rule.length = 2;
        rule.bytes[0] = lead;
        rule.bytes[1] = second;
    } else if (!rows.anyLongerThanTwo) {
        rule.consumed = 2;
        rule.length = rows.first->replacementLength;
        rule.bytes[0] = rows.first->replacement[0];
        rule.bytes[1] = rows.first->replacement[1];
    }
    return rule;
}

constexpr FoldLookup BuildFoldLookup() {
    FoldLookup lookup;
    std::size_t nextPairTable = 0;
    for (int value = 0; value < 256; ++value) {
        const auto byte = static_cast<std::uint8_t>(value);
        ByteRule& rule = lookup.byFirstByte[value];
        const RowsStartingWith rows = FindRows(byte, -1);
        if (byte == 0x00) {
            rule.action = ByteAction::End;
        } else if (byte == 0x20) {
            rule.action = ByteAction::Emit;  // a blank: removed
        } else if (UsesPairTable(byte)) {
            rule.action = ByteAction::ByPair;
            rule.pairTable = static_cast<std::uint8_t>(nextPairTable);
            for (int second = 0; second < 256; ++second) {
                lookup.bySecondByte[nextPairTable][second] =
                    MakePairRule(byte, static_cast<std::uint8_t>(second));
            }
            ++nextPairTable;
        } else if (!rows.any && IsLeadByte(byte)) {
            rule.action = ByteAction::CopyPair;
        } else if (!rows.any) {
            rule.action = ByteAction::Emit;
            rule.length = 1;
            rule.byte = byte;
        } else if (rows.allOneByte) {
            rule.action = ByteAction::Emit;
            rule.length = rows.first->replacementLength;
            rule.byte = rows.first->replacement[0];
        } else {
            rule.action = ByteAction::ByRows;
        }
    }
    return lookup;
}

constexpr FoldLookup Lookup = BuildFoldLookup();

}  // namespace

void FoldText(char* destination, const char* source) {
    const auto* in = reinterpret_cast<const std::uint8_t*>(source);
    auto* out = reinterpret_cast<std::uint8_t*>(destination);
    std::size_t i = 0;
    std::size_t o = 0;
    // o never passes i, and every byte is read before its place may be
    // written; a write at o with nothing counted is overwritten later.
    for (;;) {
        const std::uint8_t byte = in[i];
        const ByteRule& rule = Lookup.byFirstByte[byte];
        switch (rule.action) {
            case ByteAction::Emit:
                out[o] = rule.byte;
                o += rule.length;
                i += 1;
                continue;
            case ByteAction::CopyPair: {
                const std::uint8_t second = in[i + 1];
                out[o] = byte;
                if (second == 0x00) {
                    o += 1;
                    i += 1;
                    continue;
                }
                out[o + 1] = second;
                o += 2;
                i += 2;
                continue;
            }
            case ByteAction::ByPair: {
                const PairRule& pair = Lookup.bySecondByte[rule.pairTable][in[i + 1]];
                if (pair.consumed != 0) {
                    out[o] = pair.bytes[0];
                    if (pair.length == 2) out[o + 1] = pair.bytes[1];
                    o += pair.length;
                    i += pair.consumed;
                    continue;
                }
                break;  // a longer key may start here
            }
            case ByteAction::ByRows:
                break;
            case ByteAction::End:
                out[o] = 0x00;
                return;
        }
        const FoldStep step = FoldOneByRows(in + i, out + o);
        i += step.consumed;
        o += step.written;
    }
}

}  // namespace karuno
