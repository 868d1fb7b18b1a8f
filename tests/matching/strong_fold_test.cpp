// The strong fold: each rule with a text that must meet its partner and a
// near text that must not, every row of the table against its own
// replacement, and the way back from folded bytes to the text's own.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "matching/fold_text.h"
#include "matching/match_pattern.h"
#include "matching/match_stretches.h"
#include "matching/strong_fold.h"
#include "matching/strong_fold_table.h"
#include "tests/support/sjis.h"

namespace karuno {
namespace {

using testing::Sjis;
using testing::Utf8;

std::string Folded(const std::string& text) {
    std::string folded(text.size() + 1, '\0');
    FoldText(folded.data(), text.c_str());
    folded.resize(std::char_traits<char>::length(folded.c_str()));
    return folded;
}

// Whether the pattern, prepared as the text is, is found in the text.
bool MeetsStrong(const std::string& text, const std::string& pattern) {
    return MatchPattern(StrongFolded(text).c_str(), StrongFolded(pattern).c_str());
}
bool MeetsFuzzy(const std::string& text, const std::string& pattern) {
    return MatchPattern(Folded(text).c_str(), Folded(pattern).c_str());
}

struct RuleCase {
    const char* rule;
    const char* text;     // UTF-8
    const char* partner;  // must be found in the text
    const char* near;     // must not be found in it
};

// Each pair meets only in the strong fold: today's あいまい検索 keeps it apart.
TEST(StrongFoldTest, EachRuleMeetsItsPartnerAndNotANearText) {
    const RuleCase cases[] = {
        {"hiragana and katakana", "ろっくの名盤", "ロック", "ロッカ"},
        {"katakana and hiragana", "クラス会", "くらす", "くらぶ"},
        {"small hiragana as small katakana", "きゃんぷ", "キャンプ", "キヤンパ"},
        {"hiragana renderings as katakana ones", "むずかしい", "ムズカシイ", "ムスカシヨ"},
        {"a word's last long vowel mark", "コンピュータ", "コンピューター", "コンピュタ"},
        {"the mark before a hiragana ends the word", "コンピュータを", "コンピューターを", "コンピュタを"},
        {"the mark before a kanji ends the word", "コンピューター室", "コンピュータ室", "コンピュタ室"},
        {"half-width last mark", "ｺﾝﾋﾟｭｰﾀ", "コンピューター", "コンピュタ"},
        {"wave dash after a kana", "すご〜い", "すごーい", "すごい"},
        {"hyphen after a kana", "ラ‐メン", "ラーメン", "ラメン"},
        {"bar after a kana", "ラ―メン", "らーめん", "ラメン"},
        {"wave dash at a word's end", "ね", "ね〜", "の〜"},
        {"vu written with the voiced mark", "ウ゛ァイオリン", "バイオリン", "ブァイオリン"},
        {"vu in hiragana", "う゛ぃーなす", "ビーナス", "ブイーナス"},
        {"vu alone", "ウ゛ードゥー", "ブードゥー", "ウードゥー"},
        {"voiced mark after a kana", "か゛っこう", "ガッコウ", "カッコウ"},
        {"semi-voiced mark after a kana", "ハ゜ン", "パン", "バン"},
        {"hiragana iteration mark", "こゝろ", "ココロ", "コゴロ"},
        {"voiced hiragana iteration mark", "いすゞ", "いすず", "いずず"},
        {"katakana iteration mark", "ドヽ", "ドト", "ドド"},
        {"voiced katakana iteration mark", "カヾミ", "カガミ", "カカミ"},
        {"kanji iteration mark", "時々", "時時", "時間"},
        {"variant kanji 髙", "髙橋", "高橋", "亭橋"},
        {"variant kanji 﨑", "山﨑", "山崎", "山埼"},
        {"variant kanji 德", "德川", "徳川", "徴川"},
        {"variant kanji 濵", "濵田", "浜田", "濱口"},
        {"old form 邊", "渡邊", "渡辺", "渡部"},
        {"old form to the fold's own form", "齊藤", "斉藤", "済藤"},
        {"old form 戀", "初戀", "初恋", "初変"},
        {"kanji iteration mark after a kanji whose second byte reads as a kana", "佐々木", "佐佐木", "左々木"},
        {"IBM compatibility kanji", "朗読", "朗読", "郎読"},
        {"circled number", "第①話", "第1話", "第2話"},
        {"two-digit circled number", "⑫", "12", "13"},
        {"parenthesised kanji", "㈱カルノ", "（株）カルノ", "（有）カルノ"},
        {"squared katakana", "㌔", "キロ", "キロワ"},
        {"squared letters", "５㎏", "5kg", "5km"},
        {"Roman numeral", "ロッキーⅣ", "ロッキーIV", "ロッキーVI"},
        {"era name", "㍻元年", "平成元年", "昭和元年"},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.rule);
        const std::string text = Sjis(c.text);
        EXPECT_TRUE(MeetsStrong(text, Sjis(c.partner))) << Utf8(StrongFolded(text));
        EXPECT_FALSE(MeetsStrong(text, Sjis(c.near))) << Utf8(StrongFolded(Sjis(c.near)));
        if (std::string(c.text) != c.partner) {
            EXPECT_FALSE(MeetsFuzzy(text, Sjis(c.partner)));
        }
    }
}

// The two codes of one character, written as code page 932 bytes since
// UTF-8 names the character only once.
TEST(StrongFoldTest, BothCodesOfACharacterMeet) {
    const RuleCase cases[] = {
        {"NEC-selected and IBM codes of 髙", "\xEE\xE0", "\xFB\xFC", "\xFB\xFB"},
        {"NEC-selected and IBM codes of 纊", "\xED\x40", "\xFA\x5C", "\xFA\x5D"},
        {"NEC row 13 and JIS signs", "\x87\x90", "\x81\xE0", "\x81\xDF"},
        {"IBM and JIS not sign", "\xFA\x54", "\x81\xCA", "\x81\xCB"},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_TRUE(MeetsStrong(c.text, c.partner));
        EXPECT_FALSE(MeetsStrong(c.text, c.near));
        EXPECT_FALSE(MeetsFuzzy(c.text, c.partner));
    }
}

// Where the character before or after is not what a rule asks for, the
// rule leaves the text as FoldText left it.
TEST(StrongFoldTest, RulesThatNeedTheirNeighbourLeaveTheTextAlone) {
    const RuleCase cases[] = {
        {"a range keeps its minus sign", "1990-1995", "1990-1995", "19901995"},
        {"a wave dash between numbers", "10〜20", "10〜20", "10-20"},
        {"a long vowel mark inside a word", "ビール", "ビール", "ビル"},
        {"kana marks of one script keep the mark", "らーめん", "らーめん", "らめん"},
        {"a kanji iteration mark after a kana", "あ々", "あ々", "ああ"},
        {"an iteration mark at the start", "ゝあ", "ゝあ", "ああ"},
        {"a kana iteration mark after a kanji", "時ゝ", "時ゝ", "時時"},
        {"a voiced mark after a kanji", "字゛", "字゛", "字ﾞ"},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_TRUE(MeetsStrong(Sjis(c.text), Sjis(c.partner)));
        EXPECT_FALSE(MeetsStrong(Sjis(c.text), Sjis(c.near))) << Utf8(StrongFolded(Sjis(c.text)));
    }
}

// The code of the character after `key` (its last byte one higher).
std::string Neighbour(const StrongFoldRow& row) {
    std::string near(reinterpret_cast<const char*>(row.key), row.keyLength);
    near.back() = static_cast<char>(near.back() + 1);
    return near;
}

const StrongFoldRow* RowWithKey(const std::string& key) {
    for (const StrongFoldRow& row : StrongFoldTable)
        if (std::string(reinterpret_cast<const char*>(row.key), row.keyLength) == key) return &row;
    return nullptr;
}

// Every row that replaces unconditionally: its key is text FoldText leaves
// alone (else the row could never apply), its key meets its replacement,
// the replacement is folded already (no row applies to it again), and the
// character after the key does not meet it unless a row of its own says so.
TEST(StrongFoldTest, EveryRowMeetsItsReplacementAndNotItsNeighbour) {
    for (const StrongFoldRow& row : StrongFoldTable) {
        if (row.rule != StrongRule::Replace) continue;
        const std::string key(reinterpret_cast<const char*>(row.key), row.keyLength);
        const std::string replacement(reinterpret_cast<const char*>(row.replacement), row.replacementLength);
        SCOPED_TRACE(Utf8(key) + " " + Utf8(replacement));
        EXPECT_EQ(Folded(key), key);
        EXPECT_EQ(StrongFolded(key), replacement);
        EXPECT_EQ(StrongFolded(replacement), replacement);
        const std::string near = Neighbour(row);
        const StrongFoldRow* nearRow = RowWithKey(near);
        const bool sameByRow = nearRow != nullptr && nearRow->replacementLength == row.replacementLength &&
                               std::equal(row.replacement, row.replacement + row.replacementLength,
                                          nearRow->replacement);
        if (!sameByRow && near != replacement && Folded(near) == near) {
            EXPECT_NE(StrongFolded(near), replacement);
        }
    }
}

TEST(StrongFoldTest, HiraganaFoldAsTheirKatakanaDo) {
    for (int trail = 0x9F; trail <= 0xF1; ++trail) {
        if (trail == 0xEE || trail == 0xEF) continue;  // ゐ ゑ are folded to い え already
        const std::string hiragana{'\x82', static_cast<char>(trail)};
        const std::string katakana{'\x83', static_cast<char>(trail <= 0xDD ? trail - 0x5F : trail - 0x5E)};
        EXPECT_EQ(StrongFolded(hiragana), Folded(katakana)) << Utf8(hiragana);
    }
}

// The second byte of a kanji (1,972 of them: 佐 0x8DB2, 奈 0x93DE, 少 0x8FAD)
// may have the value of a half-width kana or sound mark; the marks after
// the kanji must still see a kanji.
TEST(StrongFoldTest, AKanjiIsNeverTakenForAHalfWidthKana) {
    const struct {
        const char* text;
        const char* folded;  // UTF-8
    } cases[] = {
        {"佐々木", "佐佐木"},  // 々 repeats the kanji
        {"時奈々", "時奈奈"},  // not the kanji before it
        {"佐ゝ", "佐ゝ"},      // a kana mark after a kanji is kept
        {"佐゛", "佐゛"},
        {"少ー", "少-"},       // a long vowel mark after a kanji is no word's end
        {"時ー", "時-"},
        {"ｶﾞ々", "ｶﾞ々"},      // a half-width kana before 々 is still a kana
        {"がゝ", "ｶﾞｶ"},  // the kana repeated without its mark
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8(StrongFolded(Sjis(c.text))), c.folded) << c.text;
    }
}

// Without the bytes read to note, runs of characters no row reads are
// copied at once: the same bytes as step by step, whatever the neighbours.
TEST(StrongFoldTest, CopyingRunsAtOnceWritesWhatTheStepsWrite) {
    const std::vector<std::string> pieces = {
        Sjis("ろ"), Sjis("ロ"), Sjis("ー"), Sjis("〜"), Sjis("ゝ"), Sjis("ヾ"), Sjis("々"), Sjis("時"), Sjis("佐"),
        Sjis("髙"), Sjis("㈱"), Sjis("う"), Sjis("゛"), Sjis("ｳ"), Sjis("ﾞ"), Sjis("ｶ"), Sjis("ア"), "a", "-", "1",
        Sjis("ね"), Sjis("、"), "\x88",  // a lead byte that may end the text
    };
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        for (int k = static_cast<int>(random() % 10); k > 0; --k) text += pieces[random() % pieces.size()];
        const std::string folded = Folded(text);
        std::string atOnce;
        std::string stepByStep;
        std::vector<ReadBytes> read;
        StrongFoldFolded(folded, atOnce);
        StrongFoldFolded(folded, stepByStep, &read);
        ASSERT_EQ(atOnce, stepByStep) << Utf8(text);
    }
}

TEST(StrongFoldTest, StopsAtANulAndCopiesALeadByteCutOff) {
    EXPECT_EQ(StrongFolded(std::string("\x82\xA0\0\x82\xA0", 5)), "\xB1");
    EXPECT_EQ(StrongFolded("\x82\xA0\x88"), "\xB1\x88");
    EXPECT_EQ(StrongFolded(""), "");
}

// Rules that lengthen or shorten a text still map every found byte back to
// the characters that wrote it.
TEST(StrongFoldTest, StretchesCoverTheCharactersBehindTheFoldedBytes) {
    struct StretchCase {
        const char* why;
        const char* text;
        const char* pattern;  // UTF-8, strong-folded before matching
        std::vector<const char*> covered;
    };
    const StretchCase cases[] = {
        {"a character that writes several", "弊社は㈱カルノ", "(株)", {"㈱"}},
        {"part of what one character wrote", "弊社は㈱カルノ", "株", {"㈱"}},
        {"hiragana found as katakana", "あのろっくバンド", "ロック", {"ろっく"}},
        {"a dropped last mark goes with its word", "コンピューター。", "コンピュータ", {"コンピューター"}},
        {"the pattern's last mark, dropped too", "あのギターを", "ぎたー", {"ギター"}},
        {"a word found inside another keeps the mark out", "コンピューター", "コンピュ", {"コンピュ"}},
        {"an iteration mark", "いすゞの車", "いすず", {"いすゞ"}},
        {"vu with its mark", "ウ゛ァイオリン", "バイ", {"ウ゛ァイ"}},
        {"squared katakana", "１０㌔の道", "10キロ", {"１０㌔"}},
    };
    for (const StretchCase& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string text = Sjis(c.text);
        const std::string pattern = StrongFolded(Sjis(c.pattern));
        std::vector<std::string> covered;
        for (const ByteStretch& stretch : MatchStretches(text, pattern.c_str(), FoldLevel::Strong))
            covered.push_back(text.substr(stretch.begin, stretch.end - stretch.begin));
        std::vector<std::string> expected;
        for (const char* piece : c.covered) expected.push_back(Sjis(piece));
        EXPECT_EQ(covered, expected);
    }
}

}  // namespace
}  // namespace karuno
