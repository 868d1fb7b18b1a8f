// Where a pattern matched, in the text's own bytes: plain and folded, across
// blanks and line breaks, several terms, a range, and the mapping back
// through folding rows of every length.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "matching/fold_text.h"
#include "matching/match_pattern.h"
#include "matching/match_stretches.h"
#include "tests/support/sjis.h"

namespace karuno {
namespace {

using testing::Sjis;

std::string Folded(const std::string& text) {
    std::string folded(text.size() + 1, '\0');
    FoldText(folded.data(), text.c_str());
    folded.resize(std::char_traits<char>::length(folded.c_str()));
    return folded;
}

// The stretches as the bytes of the text they cover.
std::vector<std::string> Covered(const std::string& text, const std::string& pattern, bool fuzzy) {
    std::vector<std::string> covered;
    for (const ByteStretch& stretch : MatchStretches(text, pattern.c_str(), fuzzy ? FoldLevel::Fuzzy : FoldLevel::Stripped))
        covered.push_back(text.substr(stretch.begin, stretch.end - stretch.begin));
    return covered;
}

struct StretchCase {
    const char* why;
    std::string text;
    std::string pattern;  // as the whole-text search holds it
    bool fuzzy;
    std::vector<std::string> covered;
};

TEST(MatchStretchesTest, CoversTheBytesEachTermCameFrom) {
    const StretchCase cases[] = {
        {"plain word", Sjis("ハードロックの名盤"), Sjis("ロック"), false, {Sjis("ロック")}},
        {"plain keeps case and width", Sjis("sf と ＳＦ"), "SF", false, {}},
        {"plain across a line break", Sjis("ロッ\r\nクの"), Sjis("ロック"), false, {Sjis("ロッ\r\nク")}},
        {"plain across blanks and an ideographic space", Sjis("Mr. 　Smith!"), "Mr.Smith", false,
         {Sjis("Mr. 　Smith")}},
        {"every place of a term", "abcab", "ab", false, {"ab", "ab"}},
        {"overlapping places are joined", "aaaa", "aa", false, {"aaaa"}},
        {"two terms, each where it stands", Sjis("ホラーでSF"), Sjis("SF,ホラー"), false,
         {Sjis("ホラー"), "SF"}},
        {"fuzzy: half-width and small kana", Sjis("昔のｶﾞｯｺｳ"), Sjis("ｶﾞﾂｺｳ"), true, {Sjis("ｶﾞｯｺｳ")}},
        {"fuzzy: full-width katakana", Sjis("あのガッコウへ"), Sjis("ｶﾞﾂｺｳ"), true, {Sjis("ガッコウ")}},
        {"fuzzy: case and width", Sjis("an sf and ＳＦ"), "SF", true, {"sf", Sjis("ＳＦ")}},
        {"fuzzy: a two-character row gives one byte", Sjis("ﾊﾟｰﾃｨｰ"), Sjis("ﾁ"), true, {Sjis("ﾃｨ")}},
        {"fuzzy: a removed byte between", "Mr.Smith", "MRSMITH", true, {"Mr.Smith"}},
        {"fuzzy: 、 is the comma of a term", Sjis("ゐゑ、いえ"), Sjis("いえ"), true,
         {Sjis("ゐゑ"), Sjis("いえ")}},
        {"range: the leading number", "1993/04 ok", "1990-1995", false, {"1993"}},
        {"range outside: nothing", "1996/04", "1990-1995", false, {}},
        {"no match", Sjis("ジャズ"), Sjis("ロック"), false, {}},
        {"empty text", "", "abc", true, {}},
    };
    for (const StretchCase& c : cases) {
        EXPECT_EQ(Covered(c.text, c.pattern, c.fuzzy), c.covered) << c.why;
    }
}

// Every piece of a folded text, looked for as a term, is found, and the
// bytes its stretch covers fold to text holding it: the way back through
// the fold is right for rows of every key and replacement length.
TEST(MatchStretchesTest, FoldedPiecesMapBackToBytesThatFoldToThem) {
    const std::string texts[] = {
        Sjis("ガッコウ ｶﾞｯｺｳ"), Sjis("ヴァイオリン ｳﾞｧｲｵﾘﾝ"), Sjis("ジョンスン"), Sjis("パーティー ﾊﾟｰﾃｨｰ"),
        Sjis("ﾑｽﾞｶｼｲ ムズカシイ"), Sjis("「ロック」（株）"), Sjis("齋藤 國寶 Mr. Smith [Ab]{c}"),
        Sjis("１９９０－１９９５ 1995.12.24"),
    };
    for (const std::string& text : texts) {
        const std::string folded = Folded(text);
        for (std::size_t from = 0; from < folded.size(); ++from) {
            for (std::size_t length = 1; length <= 3 && from + length <= folded.size(); ++length) {
                const std::string term = folded.substr(from, length);
                if (term.find(',') != std::string::npos) continue;
                const std::vector<std::string> covered = Covered(text, term, true);
                ASSERT_FALSE(covered.empty()) << text << " / " << term;
                bool holds = false;
                for (const std::string& bytes : covered) holds = holds || Folded(bytes).find(term) != std::string::npos;
                EXPECT_TRUE(holds) << text << " / " << term;
            }
        }
    }
}

}  // namespace
}  // namespace karuno
