// A record's text and its lines both ways, and the genre line as the
// words of its boxes: what the record dialog and krn's pack form share.
#include <gtest/gtest.h>

#include "collection/data_file_bytes.h"
#include "collection/record_fields.h"
#include "tests/support/sjis.h"

namespace karuno {
namespace {

using testing::Sjis;

constexpr int Cook = 4;  // three field lines: 名称, 分類, ＩＤ

TEST(RecordFieldsTest, TextSplitsIntoItsLinesAndJoinsBackByteForByte) {
    const std::string text = "name\r\ngenre\r\nC1\r\ncomment\r\n\r\nmore\r\n-----x\r\n";
    const std::optional<RecordParts> parts = SplitRecordText(Cook, text);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->fields, (std::vector<std::string>{"name", "genre", "C1"}));
    EXPECT_EQ(parts->comment, (std::vector<std::string>{"comment", "", "more"}));
    EXPECT_EQ(parts->endLine, "-----x");
    EXPECT_EQ(JoinRecordParts(*parts), text);
    EXPECT_FALSE(SplitRecordText(Cook, "name\r\n---\r\n")) << "too few field lines";
    EXPECT_FALSE(SplitRecordText(Cook, "a\r\nb\r\nc\r\n")) << "no end line";
}

TEST(RecordFieldsTest, PartsThatWouldNotMakeOneRecordAreNamed) {
    const RecordParts good{{"a", "b", "c"}, {"x"}, "---"};
    const struct {
        const char* what;
        RecordParts parts;
        PartsFault fault;
        int field, commentLine;
    } cases[] = {
        {"fine", good, PartsFault::None, -1, -1},
        {"a field that ends the record", {{"a", "---b", "c"}, {}, "---"}, PartsFault::EndMarkInside, 1, -1},
        {"a comment line that ends it", {{"a", "b", "c"}, {"x", "--- y"}, "---"}, PartsFault::EndMarkInside, -1, 1},
        {"a CR inside a line", {{"a\r", "b", "c"}, {}, "---"}, PartsFault::LineByte, 0, -1},
        {"a 0x1A in the comment", {{"a", "b", "c"}, {"\x1A"}, "---"}, PartsFault::LineByte, -1, 0},
        {"a field line short", {{"a", "b"}, {}, "---"}, PartsFault::FieldCount, -1, -1},
        {"no end mark", {{"a", "b", "c"}, {}, "end"}, PartsFault::NoEndLine, -1, -1},
        {"too long", {{"a", "b", "c"}, {std::string(WindowSize, 'x')}, "---"}, PartsFault::TooLong, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PartsProblem problem = CheckRecordParts(Cook, c.parts);
        EXPECT_EQ(problem.fault, c.fault);
        EXPECT_EQ(problem.field, c.field);
        EXPECT_EQ(problem.commentLine, c.commentLine);
    }
}

// The words of 料理's boxes are found whatever separates them; every other
// piece is kept, and the line is made again from the boxes and the rest.
TEST(RecordFieldsTest, GenreLineKeepsWhatNoBoxHolds) {
    const std::span<const GenreWord> words = GenreWords(Cook);
    const GenreLine genres = SplitGenreLine(words, Sjis("和,麺、おやつ 中華・冬"));
    std::vector<int> ticked;
    for (std::size_t i = 0; i < genres.ticked.size(); ++i)
        if (genres.ticked[i]) ticked.push_back(static_cast<int>(i));
    EXPECT_EQ(ticked, (std::vector<int>{1, 15, 17, 26}));  // 麺, 和, 中華, 冬
    EXPECT_EQ(genres.others, Sjis("おやつ"));
    EXPECT_EQ(genres.separator, ",");
    EXPECT_EQ(JoinGenreLine(words, genres), Sjis("麺,和,中華,冬,おやつ"));
    // The bytes of ・ (0x81 0x45) across a character's end and an "E"
    // separate nothing.
    EXPECT_EQ(SplitGenreLine(words, "\x89\x81" "E").others, "\x89\x81" "E");
    EXPECT_EQ(JoinGenreLine(words, SplitGenreLine(words, "")), "");
    EXPECT_EQ(SplitGenreLine(words, Sjis("和")).separator, Sjis("・"));
}

}  // namespace
}  // namespace karuno
