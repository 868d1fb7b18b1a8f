// Folding: what the rows make of typical texts, in place, and texts that end
// in the middle of a character. Every case runs through the fast fold and
// through the row-by-row fold.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "matching/fold_by_rows.h"
#include "matching/fold_table.h"
#include "matching/fold_text.h"
#include "tests/support/sjis.h"

namespace karuno {
namespace {

using testing::Sjis;

using FoldFunction = void (*)(char*, const char*);

struct NamedFold {
    const char* name;
    FoldFunction fold;
};

constexpr NamedFold Folds[] = {
    {"FoldText", FoldText},
    {"FoldTextByRows", FoldTextByRows},
};

// Folds into a destination of exactly the source's size plus one, so that a
// read or write past either end shows under the sanitizers.
std::string Folded(FoldFunction fold, const std::string& text) {
    auto source = std::make_unique<char[]>(text.size() + 1);
    auto destination = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(source.get(), text.c_str(), text.size() + 1);
    fold(destination.get(), source.get());
    return destination.get();
}

struct FoldCase {
    const char* text;  // UTF-8, turned into code page 932
    const char* folded;
};

TEST(FoldTextTest, FoldsWidthCaseKanaAndOldForms) {
    const FoldCase cases[] = {
        {"ガッコウ", "ｶﾞﾂｺｳ"},
        {"ｶﾞｯｺｳ", "ｶﾞﾂｺｳ"},
        {"ヴァイオリン", "ﾊﾞｲｵﾘﾝ"},
        {"バイオリン", "ﾊﾞｲｵﾘﾝ"},
        {"ｳﾞｧｲｵﾘﾝ", "ﾊﾞｲｵﾘﾝ"},
        {"ジョンスン", "ｼﾞﾖﾝｿﾝ"},
        {"ジョンソン", "ｼﾞﾖﾝｿﾝ"},
        {"パーティー", "ﾊﾟ-ﾁ-"},
        {"パーチー", "ﾊﾟ-ﾁ-"},
        {"ﾊﾟｰﾃｨｰ", "ﾊﾟ-ﾁ-"},
        {"ムズカシイ", "ﾑｽｶｼｲ"},
        {"ﾑｽﾞｶｼｲ", "ﾑｽｶｼｲ"},
        {"ｓｆ　ホラー", "SFﾎﾗ-"},
        {"Mr. Smith", "MRSMITH"},
        {"１９９０－１９９５", "1990-1995"},
        {"1995.12.24", "19951224"},
        {"1995/12/24", "1995/12/24"},
        {"[Ab]{c}", "(AB)(C)"},
        {"<B>", "<B>"},
        {"「ロック」", "(ﾛﾂｸ)"},
        {"（株）", "(株)"},
        {"齋藤", "斎藤"},
        {"斉藤", "斎藤"},
        {"國寶", "国宝"},
        {"ゐゑ", "いえ"},
        {"歌謡曲", "歌謡曲"},
        {"", ""},
        {"  　 　", ""},
        // Longer keys win over the key of their first character, also when
        // the longer key is cut off by the end of the text.
        {"ヴ", "ﾌﾞ"},
        {"ヴェ", "ﾍﾞ"},
        {"テ", "ﾃ"},
        {"ｳﾞ", "ﾌﾞ"},
        {"ｳﾞｪ", "ﾍﾞ"},
        {"ﾑｽ", "ﾑｽ"},
        // Left alone: tab, signs without a row, half-width signs, hiragana.
        {"\t〜※☆／＼", "\t〜※☆／＼"},
        {"｡｢｣､", "｡｢｣､"},
        {"がっこう", "がっこう"},
    };
    for (const NamedFold& fold : Folds) {
        for (const FoldCase& c : cases) {
            EXPECT_EQ(Folded(fold.fold, Sjis(c.text)), Sjis(c.folded)) << fold.name << ": " << c.text;
        }
    }
}

TEST(FoldTextTest, FoldsToTheExactBytes) {
    struct ByteCase {
        std::string text;
        std::string folded;
    };
    const ByteCase cases[] = {
        {Sjis("ガッコウ"), "\xB6\xDE\xC2\xBA\xB3"},
        {"\x81\x8F", "\x5C"},                    // full-width yen sign
        {"\x81\x97", "\x40"},                    // full-width commercial at
        {"a\r\nb", "AB"},                        // line breaks removed
        {"\x95\x5C", "\x95\x5C"},                // 表: the second byte is not a lead of its own
        {"\x88\x20", "\x88\x20"},                // a double-byte pair is copied whole
        {"\x80\xA0\xFD", "\x80\xA0\xFD"},        // bytes that no row starts with
    };
    for (const NamedFold& fold : Folds) {
        for (const ByteCase& c : cases) {
            EXPECT_EQ(Folded(fold.fold, c.text), c.folded) << fold.name;
        }
    }
}

// The first byte picks the section whose rows are tried; the range of
// digits and capitals, the blank and the terminator pick none.
TEST(FoldTextTest, SelectsTheSectionByTheFirstByte) {
    struct SectionCase {
        std::uint8_t first;
        std::size_t rows;
    };
    const SectionCase cases[] = {
        {0x00, 0}, {0x01, 3}, {0x1F, 3}, {0x20, 0}, {0x21, 3}, {0x2E, 3}, {0x2F, 0}, {0x5A, 0},
        {0x5B, 30}, {0x7F, 30}, {0x80, 7}, {0x81, 43}, {0x82, 64}, {0x83, 93}, {0x84, 7}, {0x9F, 7},
        {0xA0, 19}, {0xDF, 19}, {0xE0, 4}, {0xFF, 4},
    };
    for (const SectionCase& c : cases) {
        EXPECT_EQ(RowsForFirstByte(c.first).size(), c.rows) << std::hex << int{c.first};
    }
}

// A character cut in half by the end of the text (a cut line, a cut
// pattern): the lead byte is copied alone and the fold stops at the
// terminator.
TEST(FoldTextTest, CopiesALoneLeadByteBeforeTheTerminator) {
    const FoldCase cases[] = {
        {"\x88", "\x88"},          // a kanji lead byte, no rows
        {"\x81", "\x81"},          // the row of full-width signs
        {"\x83", "\x83"},          // the katakana row, where longer keys start
        {"\xE0", "\xE0"},
        {"\xFF", "\xFF"},
        {"ab\x82", "AB\x82"},
        {"\x83\x94\x83", "\xCC\xDE\x83"},  // ヴ followed by half a character
    };
    for (const NamedFold& fold : Folds) {
        for (const FoldCase& c : cases) {
            EXPECT_EQ(Folded(fold.fold, c.text), c.folded) << fold.name;
        }
    }
}

TEST(FoldTextTest, FoldsInPlaceAndLeavesTheTailUntouched) {
    for (const NamedFold& fold : Folds) {
        // "Mr. Smith", its terminator, then bytes that are not part of it.
        char buffer[] = "Mr. Smith\0XYZ";
        fold.fold(buffer, buffer);
        EXPECT_EQ(std::string(buffer, sizeof buffer), std::string("MRSMITH\0h\0XYZ\0", 14)) << fold.name;

        std::string record = Sjis("ヴァイオリン　ソナタ\r\n１９９０年");
        record.push_back('\0');
        record += "TAIL";
        fold.fold(record.data(), record.data());
        const std::string folded = Sjis("ﾊﾞｲｵﾘﾝｿﾅﾀ1990年");
        EXPECT_EQ(std::string(record.c_str()), folded) << fold.name;
        EXPECT_EQ(record.substr(record.size() - 5), std::string("\0TAIL", 5)) << fold.name;
    }
}

// Index files hold folded text, so no row may ever change. The digest of
// what the row walk makes of every text of one and of two bytes (each
// output followed by a zero byte, FNV-1a over all of them in order) pins
// every row whose key is at most two bytes long, and the start of the longer
// ones; FastFoldTest holds FoldText to the same bytes.
TEST(FoldTextTest, EveryTextOfUpToTwoBytesFoldsAsItAlwaysHas) {
    std::uint64_t digest = 0xCBF29CE484222325;
    const auto add = [&digest](const char* folded) {
        for (const char* p = folded;; ++p) {
            digest = (digest ^ static_cast<std::uint8_t>(*p)) * 0x100000001B3;
            if (*p == '\0') break;
        }
    };
    char folded[3];
    for (int first = 1; first < 256; ++first) {
        const char one[] = {static_cast<char>(first), '\0'};
        FoldTextByRows(folded, one);
        add(folded);
        for (int second = 1; second < 256; ++second) {
            const char two[] = {static_cast<char>(first), static_cast<char>(second), '\0'};
            FoldTextByRows(folded, two);
            add(folded);
        }
    }
    EXPECT_EQ(digest, 0x25764A23498B00D3u) << std::hex << digest;
}

}  // namespace
}  // namespace karuno
