#include "text/sjis_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "matching/fold_table.h"
#include "matching/fold_text.h"
#include "matching/match_pattern.h"

namespace karuno {
namespace {

// Each class against the rule as it was written out before the table,
// for every byte.
TEST(SjisByteClasses, EveryByteAsTheRulesHaveIt) {
    for (int value = 0; value < 256; ++value) {
        const auto byte = static_cast<std::uint8_t>(value);
        SCOPED_TRACE(value);
        EXPECT_EQ(IsFoldLeadByte(byte), (byte >= 0x81 && byte <= 0x9F) || byte >= 0xE0);
        EXPECT_EQ(IsCp932LeadByte(byte), (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC));
        EXPECT_EQ(IsTrailByte(byte), byte >= 0x40 && byte <= 0xFC && byte != 0x7F);
        EXPECT_EQ(IsBlankByte(byte), byte == 0x20);
        EXPECT_EQ(IsStrippedByte(byte), byte == 0x0A || byte == 0x0D || byte == 0x20);
    }
}

// A byte that folds to another on its own (a lower-case letter, a small
// half-width katakana) and that no folding row takes as the second byte
// after `first`.
char SecondNoRowTakes(std::uint8_t first) {
    for (const char second : std::string_view("abcdefghijklmnopqrstuvwxyz\xA7\xA8\xA9\xAA\xAB\xAC\xAD\xAE\xAF")) {
        bool taken = false;
        for (const FoldRow& row : RowsForFirstByte(first)) {
            taken = taken || (row.keyLength >= 2 && row.key[0] == first &&
                              row.key[1] == static_cast<std::uint8_t>(second));
        }
        if (!taken) return second;
    }
    return 'a';
}

// The classes as the folding and the stripper act on them: a lead byte of
// the fold carries the next byte with it unchanged (one that alone would
// fold to another), and a stripped byte vanishes.
TEST(SjisByteClasses, FoldAndStripperFollowTheTable) {
    for (int value = 1; value < 256; ++value) {
        const auto byte = static_cast<std::uint8_t>(value);
        SCOPED_TRACE(value);
        const char second = SecondNoRowTakes(byte);
        const char pair[] = {static_cast<char>(byte), second, '\0'};
        char folded[sizeof pair];
        FoldText(folded, pair);
        EXPECT_EQ(std::string_view(folded).ends_with(second), IsFoldLeadByte(byte));

        const char one[] = {static_cast<char>(byte), '\0'};
        char stripped[sizeof one];
        StripBlanks(stripped, one);
        EXPECT_EQ(stripped[0] == '\0', IsStrippedByte(byte));
    }
}

TEST(Cp932CharacterSize, LeadBytesTakeTheNextByteOnlyWhenItCanBeATrailByte) {
    struct Case {
        std::string_view text;
        std::size_t at;
        std::size_t size;
    };
    const Case cases[] = {
        {"\x82\xA0", 0, 2},   // あ
        {"\x82", 0, 1},       // a lead byte at the end
        {"a\x95\x5C", 1, 2},  // 表: the trail byte 0x5C is no backslash
        {"a\x95\x5C", 2, 1},  // started at the trail byte: one byte
        {"\xFC\x40", 0, 2},   // the last lead byte of code page 932
        {"\xFD\x40", 0, 1},   // 0xFD..0xFF start no code page 932 character
        {"\xFF\x40", 0, 1},
        {"\xA0\x40", 0, 1},   // half-width range
        // A lead byte before a byte that cannot stand second is one broken byte.
        {"\x83\"", 0, 1},
        {"\x83\t", 0, 1},
        {"\x83\r\n", 0, 1},
        {"\x81,", 0, 1},
        {"\x83\x7F", 0, 1},
        {"\x83\xFD", 0, 1},
        {"\x83\x80", 0, 2},   // 0x80 and 0xFC can be trail bytes
        {"\x83\xFC", 0, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp932CharacterSize(c.text, c.at), c.size) << c.at << " in " << c.text.size() << " bytes";
    }
}

}  // namespace
}  // namespace karuno
