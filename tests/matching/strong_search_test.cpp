// The strong-fold search that folds only the records that may hold a term:
// always MatchPattern's answer on the strong-folded text, over texts made
// of the characters whose fold writes bytes they do not hold.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "matching/match_pattern.h"
#include "matching/strong_fold.h"
#include "matching/strong_search.h"
#include "tests/support/sjis.h"

namespace karuno {
namespace {

using testing::Sjis;

TEST(StrongPatternSearch, AnswersAsFoldingTheWholeTextDoes) {
    const std::vector<std::string> pieces = {
        Sjis("ろ"), Sjis("ロ"), "\xDB", Sjis("っ"), Sjis("く"), Sjis("ク"), Sjis("ー"), Sjis("〜"), Sjis("ゝ"),
        Sjis("ゞ"), Sjis("々"), Sjis("時"), Sjis("髙"), Sjis("高"), Sjis("㈱"), Sjis("株"), Sjis("①"), "1",
        Sjis("㌔"), Sjis("キ"), Sjis("う"), Sjis("゛"), Sjis("ぁ"), Sjis("ティ"), Sjis("て"), Sjis("ぃ"), " ",
        "\r\n", "a", "B", Sjis("ｳﾞ"), Sjis("す"), Sjis("コ"), Sjis("ヒ"), Sjis("ラ"), "-",
        "\xED\xB8",  // a kanji that a row writes anew, whose second byte is ｸ
        Sjis("佐"), "\x96\x6B", "k", "W",  // kanji whose second bytes are ｲ and k
    };
    const std::vector<std::string> patterns = {
        Sjis("ロック"), Sjis("キロ"), "1", Sjis("(株)"), Sjis("高"), Sjis("時時"), Sjis("ﾊﾞ"), Sjis("ﾁ"),
        Sjis("ﾛﾛ"), Sjis("ｽﾞ"), Sjis("ﾌﾞ"), "-", "A,1", Sjis("ｷ,ﾛ"), "1-5",
        // Found in the fuzzy fold alone where no row reads them.
        Sjis("クラ"), Sjis("コーヒー"), "a-b", Sjis("ー"), "1-a", "K", "W", Sjis("ｲｸ"), Sjis("ｲ"),
    };
    std::mt19937 random(19);
    for (const std::string& typed : patterns) {
        const std::string pattern = StrongFolded(typed);
        StrongPatternSearch search(pattern.c_str());
        for (int round = 0; round < 400; ++round) {
            std::string text;
            const int length = static_cast<int>(random() % 8);
            for (int k = 0; k < length; ++k) text += pieces[random() % pieces.size()];
            SCOPED_TRACE(testing::Utf8(typed) + " in " + testing::Utf8(text));
            EXPECT_EQ(search.Matches(text), MatchPattern(StrongFolded(text).c_str(), pattern.c_str()));
        }
    }
}

}  // namespace
}  // namespace karuno
