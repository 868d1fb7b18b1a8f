/*
 * Checks the text that ComposeRecordText builds for one record, and the same kind of lines as
 * ReadRecordLines hands them over unlabelled. Records are mostly written as UTF-8 lines, turned
 * into file bytes by CrLf, read back through a TextChannel on a temporary file and compared byte
 * for byte. The category decides how many lines are fields and which labels they get. The lines
 * after them are the comment, up to a line that begins with three hyphens or the end of the file.
 */
#include "views/record_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/sjis.h"
#include "tests/support/temp_dir.h"

namespace karuno {
namespace {

using testing::Sjis;

// Composes the record view's text of the record that starts at byte
// `offset` of a file holding `bytes`.
std::string Compose(int category, const std::string& bytes, std::size_t capacity = RecordBufferSize,
                    std::int64_t offset = 0) {
    // Declared before the channel, so that the channel object is destroyed first and the directory
    // outlives it.
    testing::TempDir dir;
    testing::WriteFileBytes(dir.File("DATA.KRN"), bytes);
    TextChannel channel;
    EXPECT_TRUE(channel.Open(dir.File("DATA.KRN")));
    channel.Seek(offset);
    return ComposeRecordText(category, channel, capacity);
}

// Builds both file bytes and expected text. An empty string becomes a bare CR LF, which in the
// expected text is the blank line between the fields and the comment.
std::string CrLf(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += Sjis(line) + "\r\n";
    return text;
}

struct RecordCase {
    const char* name;
    int category;
    std::vector<std::string> record;    // lines of the file, UTF-8
    std::vector<std::string> expected;  // lines of the view's text, UTF-8
};

TEST(RecordText, EachCategoryLabelsItsFieldsAndShowsTheComment) {
    // Labels and file lines do not always pair one to one: eiga has 13 field lines but 12 labels,
    // as year and country share one, and visit has nine field lines but eight labels.
    const std::vector<RecordCase> cases = {
        {"eiga joins year and country",
         0,
         {"七人の侍", "Seven Samurai", "人間", "黒澤明", "三船敏郎", "早坂文雄", "1954", "日本",
          "207", "東宝", "VHS", "傑作", "E01", "長い。", "---", "次の記録"},
         {"題名：七人の侍", "原題：Seven Samurai", "分類：人間", "監督：黒澤明", "出演：三船敏郎",
          "ＳＴ：早坂文雄", "年国：1954／日本", "時間：207", "制作：東宝", "媒体：VHS",
          "備考：傑作", "ＩＤ：E01", "", "長い。"}},
        {"music", 1, {"t", "n", "g", "1999/01", "id", "c1", "c2", "---"},
         {"主題：t", "名前：n", "分類：g", "年月：1999/01", "ＩＤ：id", "", "c1", "c2"}},
        {"book", 2, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "---"},
         {"書名：a", "副題：b", "分類：c", "著者：d", "出版：e", "価格：f", "発行：g", "備考：h",
          "ＩＤ：i", ""}},
        {"visit never shows line 4", 3,
         {"n", "k", "p", "tel", "HIDDEN", "bus", "10-18", "memo", "id", "c", "---"},
         {"名称：n", "分類：k", "場所：p", "電話：tel", "交通：bus", "営業：10-18", "備考：memo",
          "ＩＤ：id", "", "c"}},
        {"cook", 4, {"n", "k", "id", "---"}, {"名称：n", "分類：k", "ＩＤ：id", ""}},
        {"trivia, end line of four hyphens", 5, {"t", "k", "id", "a---b", " ---", "----", "x"},
         {"題名：t", "分類：k", "ＩＤ：id", "", "a---b", " ---"}},
        {"end of file ends the comment", 4, {"n", "k", "id", "last"},
         {"名称：n", "分類：k", "ＩＤ：id", "", "last"}},
        {"end of file inside the fields", 4, {"n"}, {"名称：n", "分類：", "ＩＤ：", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Compose(c.category, CrLf(c.record)), CrLf(c.expected));
    }
}

TEST(RecordText, LastLineWithoutLineFeedIsShownWhole) {
    EXPECT_EQ(Compose(4, CrLf({"n", "k", "id", "one"}) + "two"),
              CrLf({"名称：n", "分類：k", "ＩＤ：id", "", "one", "two"}));
    // A field cut off by the end of the file keeps its last byte too.
    EXPECT_EQ(Compose(4, "name"), CrLf({"名称：name", "分類：", "ＩＤ：", ""}));
}

TEST(RecordText, EachLineEndsAtANulByte) {
    using namespace std::string_literals;
    // The s suffix keeps the NUL bytes, which a plain literal would end at. A NUL cuts only the
    // shown line: the rest of it is skipped, so "cd" does not become the next field.
    EXPECT_EQ(Compose(4, "ab\0cd\r\nk\0\r\n\0id\r\nc\0omment\r\nnext\r\n---\r\n"s),
              CrLf({"名称：ab", "分類：k", "ＩＤ：", "", "c", "next"}));
}

TEST(RecordText, StartsAtTheChannelPosition) {
    // These four lines take 3 + 3 + 3 + 5 = 14 bytes, so the second record starts at offset 14.
    std::string first = CrLf({"a", "b", "c", "---"});
    EXPECT_EQ(Compose(4, first + CrLf({"d", "e", "f", "---"}), RecordBufferSize,
                      static_cast<std::int64_t>(first.size())),
              CrLf({"名称：d", "分類：e", "ＩＤ：f", ""}));
}

TEST(RecordText, OverlongLinesKeepTheFieldsInStep) {
    // A field line is shown with its first 998 bytes and the next field
    // still comes from the next line; the country line of 映画 keeps 98.
    std::vector<std::string> eiga(13, "f");
    eiga[0] = std::string(1500, 'x');
    eiga[7] = std::string(200, 'c');
    std::string text = Compose(0, CrLf(eiga) + std::string(3000, 'm') + "\r\n---\r\n");
    // The 13 field lines give 12 shown lines, so from index 7 on a label stands one place before
    // its file line.
    std::vector<std::string> expected(12);
    std::vector<std::string> labels = {"題名：", "原題：", "分類：", "監督：", "出演：", "ＳＴ：",
                                       "年国：", "時間：", "制作：", "媒体：", "備考：", "ＩＤ："};
    for (std::size_t k = 0; k < labels.size(); ++k) expected[k] = labels[k] + "f";
    expected[0] = labels[0] + std::string(998, 'x');
    expected[6] = labels[6] + "f／" + std::string(98, 'c');
    expected.push_back("");
    expected.push_back(std::string(3000, 'm'));  // comment lines are shown whole
    EXPECT_EQ(text, CrLf(expected));
}

TEST(RecordText, TextThatWouldNotFitIsCutAtALineEnd) {
    std::string record = CrLf({"n", "k", "id", "0123456789", "abc", "---"});
    // The full text is 9 + 9 + 10 + 2 + 12 + 5 = 47 bytes. A capacity of 47 leaves no byte for the
    // NUL, so the whole last line goes; 48 holds everything. The first label alone takes six
    // bytes, which is why 5 gives an empty text.
    std::string full = Compose(4, record);
    // With room for everything but the last comment line (and the NUL).
    std::string cut = Compose(4, record, full.size());
    EXPECT_EQ(cut, CrLf({"名称：n", "分類：k", "ＩＤ：id", "", "0123456789"}));
    EXPECT_EQ(Compose(4, record, full.size() + 1), full);
    // Not even the first label fits.
    EXPECT_EQ(Compose(4, record, 5), "");
}

TEST(RecordText, ReadRecordLinesTakesTheRecordApart) {
    testing::TempDir dir;
    // The empty strings check that blank lines keep their place among the fields and in the
    // comment, and "---x" that an end line needs only to begin with the hyphens.
    testing::WriteFileBytes(dir.File("R.KRN"), CrLf({"n", "", "id", "c1", "", "c3", "---x", "next"}));
    TextChannel channel;
    ASSERT_TRUE(channel.Open(dir.File("R.KRN")));
    RecordLines lines = ReadRecordLines(4, channel);
    EXPECT_EQ(lines.fields, (std::vector<std::string>{"n", "", "id"}));
    EXPECT_EQ(lines.comment, (std::vector<std::string>{"c1", "", "c3"}));
}

}  // namespace
}  // namespace karuno
