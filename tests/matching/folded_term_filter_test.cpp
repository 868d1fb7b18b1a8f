// The filter of the fuzzy search must never turn down a text whose folded
// form matches: checked on many generated texts against folding and
// matching, with patterns cut out of the folded texts themselves.
#include "matching/folded_term_filter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "matching/fold_table.h"
#include "matching/fold_text.h"
#include "matching/match_pattern.h"
#include "tests/support/sjis.h"

namespace karuno {
namespace {

using testing::Sjis;

std::string Folded(const std::string& text) {
    std::string out(text.size() + 1, '\0');
    FoldTextByRows(out.data(), text.c_str());
    out.resize(std::strlen(out.c_str()));
    return out;
}

bool Matches(const std::string& text, const std::string& pattern) {
    return MatchPattern(Folded(text).c_str(), pattern.c_str());
}

bool FilterLetsThrough(const std::string& text, const std::string& pattern) {
    return FoldedTermFilter(pattern.c_str()).MayMatch(text.data(), text.size());
}

// Pieces that texts are made of: every key of the table (and so every way a
// byte can be written or removed), blanks and line ends, ordinary Japanese,
// and single bytes of every value but zero.
std::vector<std::string> Pieces() {
    std::vector<std::string> pieces;
    for (std::span<const FoldRow> section : FoldTable)
        for (const FoldRow& row : section) pieces.emplace_back(reinterpret_cast<const char*>(row.key), row.keyLength);
    for (const char* utf8 : {"字幕", "映画", "ロック", "ｶﾞｯｺｳ", "ひらがな", "東京", "、", "。", "ー"})
        pieces.push_back(Sjis(utf8));
    for (const char* plain : {" ", "\r\n", "\n", ".", "SF", "sf", "1995", "-"}) pieces.emplace_back(plain);
    for (int byte = 1; byte < 256; ++byte) pieces.emplace_back(1, static_cast<char>(byte));
    return pieces;
}

TEST(FoldedTermFilter, NeverTurnsDownAFoldedMatch) {
    const std::vector<std::string> pieces = Pieces();
    std::mt19937 random(20261220);
    int matched = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int count = 1 + static_cast<int>(random() % 40);
        for (int k = 0; k < count; ++k) text += pieces[random() % pieces.size()];
        const std::string folded = Folded(text);
        if (folded.size() < 2) continue;
        // One to three terms cut out of the folded text, joined by commas.
        std::string pattern;
        const int terms = 1 + static_cast<int>(random() % 3);
        for (int t = 0; t < terms; ++t) {
            const std::size_t length = 1 + random() % std::min<std::size_t>(6, folded.size());
            const std::size_t start = random() % (folded.size() - length + 1);
            std::string term = folded.substr(start, length);
            if (t > 0) pattern += ',';
            pattern += term;
        }
        if (!Matches(text, pattern)) continue;
        ++matched;
        ASSERT_TRUE(FilterLetsThrough(text, pattern)) << "text " << ::testing::PrintToString(text)
                                                      << " pattern " << ::testing::PrintToString(pattern);
    }
    EXPECT_GT(matched, 10000);  // the property was really put to the test
}

// Hand-picked texts, each the folded match decides: a text whose folded
// form matches must pass, whatever the filter does with the others.
TEST(FoldedTermFilter, LetsThroughEveryHandPickedMatch) {
    struct Case {
        const char* text;
        const char* pattern;  // written unfolded; folded below
    };
    const Case cases[] = {
        {"字幕版で見た", "字幕"},
        {"字\r\n幕", "字幕"},           // split over two lines
        {"字　 幕", "字幕"},             // and by blanks of both widths
        {"ロックの名盤", "ﾛｯｸ"},         // written by row steps
        {"ﾛｯｸの名盤", "ロック"},
        {"ｓｆ映画", "SF"},
        {"ホラー、ＳＦ", "SF,ﾎﾗｰ"},
        {"國寶の齋藤", "国宝,斎藤"},     // old kanji forms
        {"1993", "1990-1995"},           // a range reads the folded number
        {"１９９３年", "1990-1995"},
    };
    int matched = 0;
    for (const Case& c : cases) {
        const std::string text = Sjis(c.text);
        const std::string pattern = Folded(Sjis(c.pattern));
        if (!Matches(text, pattern)) continue;
        ++matched;
        EXPECT_TRUE(FilterLetsThrough(text, pattern)) << c.text << " / " << c.pattern;
    }
    EXPECT_EQ(matched, static_cast<int>(std::size(cases)) - 1);  // only the year 1993年 is no number
}

// The filter earns its place only if it turns down texts: most generated
// texts that do not match a word of kanji are left unfolded.
TEST(FoldedTermFilter, TurnsDownMostTextsWithoutTheWord) {
    const std::vector<std::string> pieces = Pieces();
    std::mt19937 random(20261221);
    const std::string pattern = Folded(Sjis("字幕"));
    int unmatched = 0;
    int turnedDown = 0;
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        for (int k = 0; k < 30; ++k) text += pieces[random() % pieces.size()];
        if (Matches(text, pattern)) continue;
        ++unmatched;
        if (!FilterLetsThrough(text, pattern)) ++turnedDown;
    }
    EXPECT_GT(turnedDown, unmatched * 9 / 10);
}

}  // namespace
}  // namespace karuno
