/*
 * Checks the text of one list row: a left part padded or cut to a width, a right part ending in
 * the file and slot numbers, and the column that goes with the right part. Most tests build a
 * record's first lines by hand and pass them to ComposeRowText. One writes a data file instead and
 * goes through the engine's hits and HitRowText, to reach records that cannot be read. Expected
 * texts are compared as Shift-JIS bytes, because the widths count bytes.
 */
#include "views/row_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/engine.h"
#include "collection/data_file_bytes.h"
#include "tests/support/sjis.h"
#include "tests/support/temp_dir.h"

namespace karuno {
namespace {

using testing::Sjis;

// The start of a record made of `lines`, each ended by CR LF.
std::string RecordStart(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    // The dashes close the record, so the same text also serves as a whole record when a test
    // writes a data file.
    text += "---\r\n";
    return text;
}

// One row to compose and the texts it must give. Widths are in Shift-JIS bytes: 七人の侍 takes 8 of
// the 30 columns.
struct RowCase {
    const char* name;
    int category;
    std::vector<std::string> lines;  // UTF-8, converted to Shift-JIS
    // File and slot print as two digits each, so file 3 and slot 7 give [0307].
    int hit, file, slot, columns;
    std::string left;   // UTF-8
    std::string right;  // UTF-8
    // In these cases one less than the byte length of `right`: " [1001]  " has 9 bytes and column
    // 8.
    int rightColumn;
};

// Fields on the right have fixed widths, so a long value is cut (1948.12 to 1948, 東京都新宿区 to 東京都)
// and a short or absent one is filled with blanks, which keeps the serial in its place.
TEST(RowText, EachCategoryComposesItsLayout) {
    const std::vector<RowCase> cases = {
        {"eiga", 0, {"七人の侍", "Seven", "人間", "黒澤", "三船", "", "1954", "日本"},
         3, 3, 7, 30, "   3. 七人の侍  Seven         ", " (1954) [0307]  ", 15},
        {"music", 1, {"Kind of Blue", "Miles", "ｼﾞｬｽﾞ", "1959/08", "X1"},
         12, 0, 42, 30, "  12. Kind of Blue / Miles    ", " (1959) [0042]  ", 15},
        {"book", 2, {"雪国", "", "小説", "川端康成", "新潮社", "400", "1948.12", "", ""},
         1, 99, 99, 24, "   1. 雪国 / 川端康成   ", " (1948) [9999]  ", 15},
        {"visit", 3, {"蕎麦屋", "食", "東京都新宿区", "03", "x", "駅前"},
         1234, 5, 6, 20, "1234. 蕎麦屋        ", " 食 東京都 [0506]  ", 18},
        {"visit short kind and place", 3, {"店", "", "京都"},
         2, 0, 0, 10, "   2. 店  ", "    京都   [0000]  ", 18},
        {"cook", 4, {"肉じゃが", "肉"}, 5, 10, 1, 14, "   5. 肉じゃが", " [1001]  ", 8},
        {"trivia with kind", 5, {"蜂の巣", "生物"}, 7, 1, 2, 24, "   7. 蜂の巣 (生物)     ", " [0102]  ", 8},
        {"hit number 0 prints no digit", 4, {"a"}, 0, 0, 0, 8, "    . a ", " [0000]  ", 8},
        {"width 0 leaves no left text", 4, {"a"}, 1, 0, 0, 0, "", " [0000]  ", 8},
        {"left text cut to the width", 1, {"abcdefghij", "k"}, 1, 0, 0, 10, "   1. abcd", " (    ) [0000]  ", 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        for (const auto& line : c.lines) lines.push_back(Sjis(line));
        std::string start = RecordStart(lines);
        RowText row = ComposeRowText(c.category, c.hit, c.file, c.slot, start, c.columns);
        EXPECT_EQ(row.left, Sjis(c.left));
        EXPECT_EQ(row.right, Sjis(c.right));
        EXPECT_EQ(row.rightColumn, c.rightColumn);
    }
}

TEST(RowText, TriviaTitleWithKindLongerThan54BytesShowsTheTitleAlone) {
    // "%s (%s)" adds three bytes: 40 + 11 + 3 = 54 fits, 40 + 12 + 3 = 55 does not.
    const std::string title(40, 't');
    // The 6 is the length of the number prefix "   1. ", which does not count towards the 54
    // bytes.
    RowText fits = ComposeRowText(5, 1, 0, 0, RecordStart({title, std::string(11, 'k')}), 80);
    EXPECT_EQ(fits.left.substr(0, 6 + 54), "   1. " + title + " (" + std::string(11, 'k') + ")");
    RowText alone = ComposeRowText(5, 1, 0, 0, RecordStart({title, std::string(12, 'k')}), 80);
    // The prefix and the title take 6 + 40 = 46 bytes; blanks fill the rest of the 80.
    EXPECT_EQ(alone.left, "   1. " + title + std::string(80 - 46, ' '));
}

TEST(RowText, FieldsAreCutAtTheBytesReadForTheCategory) {
    // 音楽 reads 380 bytes: line 0 takes 372 of them, line 1 gets the last 8
    // and line 3 lies beyond them.
    std::string start = RecordStart({std::string(370, 'a'), "NAMEABCDEFGH", "", "1999"});
    RowText row = ComposeRowText(1, 1, 0, 0, start, 100);
    // The title is also cut to 80 bytes for display: 6 + 80 + 3 + 8 = 97, so three blanks complete
    // the width of 100.
    EXPECT_EQ(row.left, "   1. " + std::string(80, 'a') + " / NAMEABCD" + std::string(3, ' '));
    EXPECT_EQ(row.right, " (    ) [0000]  ");
    // More bytes than the category reads change nothing.
    EXPECT_EQ(ComposeRowText(1, 1, 0, 0, std::string(start).append(1000, 'x'), 100).left, row.left);
    EXPECT_EQ(RowReadSize(1), 380);
}

TEST(RowText, HalfCharactersLeftByCutsShowAsBlanks) {
    // "%-4.4s" of "a漢字" keeps "a漢" and the lead byte of 字.
    RowText year = ComposeRowText(0, 1, 0, 0, RecordStart({"t", "", "", "", "", "", Sjis("a漢字")}), 10);
    // The lone lead byte becomes one blank, so the year still takes four bytes.
    EXPECT_EQ(year.right, Sjis(" (a漢 ) [0000]  "));
    // The row width falls inside 字.
    RowText cut = ComposeRowText(4, 1, 0, 0, RecordStart({Sjis("漢字")}), 9);
    // The prefix takes 6 bytes and 漢 two, which leaves one byte of the 9.
    EXPECT_EQ(cut.left, Sjis("   1. 漢 "));
}

// Hits are numbered from 1 in the order they are appended: hit 1 is readable, hit 2 has an offset
// beyond the file, hit 3 names an absent file.
TEST(RowText, ARecordThatCannotBeReadShowsItsNumberAndSerial) {
    testing::TempDir dir;
    std::vector<std::string> records;
    for (int s = 0; s < 100; ++s) records.push_back(RecordStart({"name" + std::to_string(s), "kind"}));
    // Slot 3 points past the end of the file; data file 7 does not exist.
    datafile::WriteDataFile(dir.File("ZATU0000.KRN"), records, {.gap = {}, .fieldOverrides = {{3, "99999999"}}});
    Engine engine;
    StartEngine(engine, dir.path());
    engine.curCategory = 5;
    AppendHit(engine.hits, 0, 2);
    AppendHit(engine.hits, 0, 3);
    AppendHit(engine.hits, 7, 41);

    const auto rowOfHit = [&engine](int hit) {
        return HitRowText(engine.openData, engine.collection, 5, hit, HitRecord(engine.hits, hit), 30);
    };
    EXPECT_EQ(rowOfHit(1).left, "   1. name2 (kind)" + std::string(12, ' '));
    for (int hit : {2, 3}) {
        const RowText row = rowOfHit(hit);
        // No title and no empty brackets for the kind: after the number only blanks, 6 + 24 = 30
        // bytes.
        EXPECT_EQ(row.left, "   " + std::to_string(hit) + ". " + std::string(24, ' '));
        EXPECT_EQ(row.right, hit == 2 ? " [0003]  " : " [0741]  ");
        EXPECT_EQ(row.rightColumn, 8);
    }
}

// Categories run from 0 to 5, so 6 and -1 test both sides of the range.
TEST(RowText, UnknownCategoryGivesNothing) {
    RowText row = ComposeRowText(6, 1, 0, 0, RecordStart({"a"}), 40);
    EXPECT_TRUE(row.left.empty());
    EXPECT_TRUE(row.right.empty());
    EXPECT_EQ(RowReadSize(-1), 0);
}

}  // namespace
}  // namespace karuno
