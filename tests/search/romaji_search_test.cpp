// Romaji through the engine: a romaji term finds the records that hold a
// word it reads as, at the fold level asked for, and not those of other
// readings; the spellings users type (long vowels, ti/chi, si/shi, tu/tsu,
// nn/n') read alike; the mark of the query language; the highlight of the
// word that matched. Uses the installed dictionary (cmigemo-common).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "search/record_matcher.h"
#include "search/romaji_terms.h"
#include "search/search_conditions.h"
#include "tests/support/sjis.h"

namespace karuno {
namespace {

using testing::Sjis;

class RomajiSearch : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string problem;
        romaji_ = RomajiWords::Open(RomajiDictionaryPath(), &problem).release();
        ASSERT_NE(romaji_, nullptr) << problem;
    }
    static void TearDownTestSuite() {
        delete romaji_;
        romaji_ = nullptr;
    }

    // The matcher of `text` (a pattern, or with `query` a query) at
    // `level`, every romaji term read as such with `everyTerm`.
    static RecordMatcher Matcher(const char* text, FoldLevel level, bool query, bool everyTerm, int category = 5) {
        WholeTextQuery asked{"", level};
        if (query)
            asked.query = ParseQuery(Sjis(text)).query;
        else
            asked.pattern = WholeTextPattern(Sjis(text), level);
        asked.alternatives = RomajiAlternatives(asked, everyTerm, *romaji_);
        auto made = RecordMatcher::Make(asked, category);
        EXPECT_TRUE(std::holds_alternative<RecordMatcher>(made)) << text;
        return std::get<RecordMatcher>(std::move(made));
    }

    // A 雑学 record whose comment is `utf8`.
    static std::string Record(const char* utf8) { return Sjis(utf8) + "\r\n---\r\n"; }

    static RomajiWords* romaji_;
};

RomajiWords* RomajiSearch::romaji_ = nullptr;

TEST_F(RomajiSearch, ATermFindsItsReadingsAndNoOthers) {
    const struct {
        const char* text;
        FoldLevel level;
        std::vector<const char*> finds;
        std::vector<const char*> missing;
        bool query = false;
        bool everyTerm = true;
    } cases[] = {
        {"kurosawa", FoldLevel::Fuzzy, {"黒澤明の映画", "黒沢清", "クロサワ", "ｸﾛｻﾜ", "くろさわ"}, {"白沢", "黒川"}},
        {"kurosawa", FoldLevel::Stripped, {"黒澤明", "黒沢清", "ｸﾛｻﾜ"}, {"KUROSAWA"}},
        {"rokku", FoldLevel::Fuzzy, {"ロックの名盤", "ﾛｯｸ", "ROKKU"}, {"ジャズ", "ロッカー"}},
        {"hanabi", FoldLevel::Fuzzy, {"夏の花火", "はなび"}, {"花見"}},
        {"tokyo", FoldLevel::Fuzzy, {"東京タワー"}, {"京都"}},
        {"toukyou", FoldLevel::Fuzzy, {"東京タワー", "とうきょう"}, {"京都"}},
        {"kyouto", FoldLevel::Fuzzy, {"京都の寺"}, {"東京"}},
        {"bi-ru", FoldLevel::Fuzzy, {"ビールを一杯", "麦酒"}, {"ビル", "ビイル"}},
        {"biru", FoldLevel::Fuzzy, {"ビルの屋上"}, {"ビール"}},
        {"biiru", FoldLevel::Fuzzy, {"ビイル"}, {"ビール"}},  // ii is い to the dictionary, not ー
        {"chizu", FoldLevel::Fuzzy, {"地図"}, {"千図"}},
        {"tizu", FoldLevel::Fuzzy, {"地図"}, {}},
        {"sushi", FoldLevel::Fuzzy, {"寿司", "すし"}, {"寿"}},
        {"susi", FoldLevel::Fuzzy, {"寿司", "すし"}, {}},
        {"tsuki", FoldLevel::Fuzzy, {"月見", "つき"}, {"日"}},
        {"tuki", FoldLevel::Fuzzy, {"月見", "つき"}, {}},
        {"kanni", FoldLevel::Fuzzy, {"簡易", "かんい"}, {"蟹"}},
        {"kan'i", FoldLevel::Fuzzy, {"簡易", "かんい"}, {"蟹"}},
        {"kani", FoldLevel::Fuzzy, {"蟹", "かに"}, {"簡易"}},
        {"kuro", FoldLevel::Fuzzy, {"黒", "クロ"}, {"白", "★", "●"}},
        {"shiro", FoldLevel::Fuzzy, {"白い城", "シロ"}, {"黒", "『題』", "○"}},
        {"kur", FoldLevel::Fuzzy, {"黒澤", "車", "くるみ"}, {"白", "く"}},  // the keys so far
        {"kurosawa", FoldLevel::Strong, {"黒澤", "くろさわ", "ｸﾛｻﾜ"}, {"白沢"}},
        {"gita-", FoldLevel::Strong, {"ギター", "ぎたあ"}, {"ギア"}},
        {"sakura", FoldLevel::Fuzzy, {"桜の木", "さくら"}, {"梅"}},
        {"nihon", FoldLevel::Fuzzy, {"日本"}, {"本"}},
        {"nippon", FoldLevel::Fuzzy, {"日本"}, {"本"}},
        {"jazu", FoldLevel::Fuzzy, {"ジャズ"}, {"ロック"}},
        {"zyazu", FoldLevel::Fuzzy, {"ジャズ"}, {"ロック"}},
        {"fuji", FoldLevel::Fuzzy, {"富士山"}, {"山"}},
        {"huzi", FoldLevel::Fuzzy, {"富士山"}, {"山"}},
        {"River", FoldLevel::Fuzzy, {"Rain River Lost", "リバー"}, {"Rain"}},  // the word itself too
        {"River", FoldLevel::Stripped, {"Rain River Lost"}, {"Rain"}},
        {"sf", FoldLevel::Fuzzy, {"ＳＦ映画"}, {"ホラー"}},
        {"1990-1995", FoldLevel::Fuzzy, {"1993/04"}, {"1996/04"}},  // a range is no romaji
        {"kurosawa,rokku", FoldLevel::Fuzzy, {"黒澤のロック"}, {"黒澤の映画", "ロック"}},
        {"黒澤,eiga", FoldLevel::Fuzzy, {"黒澤の映画"}, {"黒澤", "映画"}},
        {"romaji:kurosawa -ロック", FoldLevel::Fuzzy, {"黒澤の映画"}, {"黒澤のロック"}, true, false},
        {"romaji:kuro|romaji:shiro", FoldLevel::Fuzzy, {"黒", "白"}, {"赤"}, true, false},
        {"kuro", FoldLevel::Fuzzy, {"KURO"}, {"黒"}, true, false},  // unmarked, without the box
        {"kuro shiro", FoldLevel::Fuzzy, {"黒と白"}, {"黒", "白"}, true, true},
        {"\"kuro\"", FoldLevel::Fuzzy, {"KURO"}, {"黒"}, true, true},  // a phrase stays as typed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at level " + std::to_string(static_cast<int>(c.level)));
        RecordMatcher matcher = Matcher(c.text, c.level, c.query, c.everyTerm);
        for (const char* text : c.finds) EXPECT_TRUE(matcher.Matches(Record(text))) << text;
        for (const char* text : c.missing) EXPECT_FALSE(matcher.Matches(Record(text))) << text;
    }
}

// The highlight is the word that matched, not the romaji.
TEST_F(RomajiSearch, TheWordFoundIsWhatIsMarked) {
    const struct {
        const char* text;
        FoldLevel level;
        const char* record;
        std::vector<const char*> marked;
    } cases[] = {
        {"kurosawa", FoldLevel::Fuzzy, "監督は黒澤明、脚本は黒沢", {"黒澤", "黒沢"}},
        {"rokku", FoldLevel::Fuzzy, "あのﾛｯｸバンド", {"ﾛｯｸ"}},
        {"kurosawa", FoldLevel::Stripped, "黒 澤", {"黒 澤"}},  // blanks between its bytes
        {"gita-", FoldLevel::Strong, "あのギターを", {"ギター"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string record = Record(c.record);
        std::vector<std::string> marked;
        for (const ByteStretch& stretch : Matcher(c.text, c.level, false, true).Stretches(record))
            marked.push_back(record.substr(stretch.begin, stretch.end - stretch.begin));
        std::vector<std::string> expected;
        for (const char* word : c.marked) expected.push_back(Sjis(word));
        EXPECT_EQ(marked, expected);
    }
}

// A field limits the readings to its line, as it does a word.
TEST_F(RomajiSearch, AMarkedTermOnAFieldStaysInItsLine) {
    // 映画: 題名 is line 0; the comment holds 星 too.
    const std::string inTitle = Sjis("星の夜\r\n\r\n\r\n監督\r\n") + std::string(9, '\n') + Sjis("夜の話\r\n");
    const std::string inComment = Sjis("月の夜\r\n\r\n\r\n監督\r\n") + std::string(9, '\n') + Sjis("星の話\r\n");
    RecordMatcher matcher = Matcher("romaji:題名:hoshi", FoldLevel::Fuzzy, true, false, 0);
    EXPECT_TRUE(matcher.Matches(inTitle));
    EXPECT_FALSE(matcher.Matches(inComment));
}

TEST_F(RomajiSearch, OnlyRomajiTermsAskForTheDictionary) {
    const auto asks = [](const char* text, bool query, bool everyTerm) {
        WholeTextQuery asked{"", FoldLevel::Fuzzy};
        if (query)
            asked.query = ParseQuery(Sjis(text)).query;
        else
            asked.pattern = WholeTextPattern(Sjis(text), FoldLevel::Fuzzy);
        return AsksForRomaji(asked, everyTerm);
    };
    EXPECT_TRUE(asks("kurosawa", false, true));
    EXPECT_FALSE(asks("kurosawa", false, false));
    EXPECT_FALSE(asks("黒澤,1990-1995", false, true));
    EXPECT_TRUE(asks("黒澤 romaji:eiga", true, false));
    EXPECT_FALSE(asks("黒澤 eiga", true, false));
    EXPECT_FALSE(asks("\"kuro sawa\"", true, true));
}

}  // namespace
}  // namespace karuno
