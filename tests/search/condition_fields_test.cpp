#include "search/condition_fields.h"

#include <gtest/gtest.h>

#include "tests/support/sjis.h"

namespace karuno {
namespace {

using testing::Sjis;

TEST(ConditionFields, WordTablesHoldTheStoredWordsInBoxOrder) {
    const struct {
        const char* name;
        std::span<const GenreWord> words;
        std::size_t size;
        std::size_t index;
        const char* stored;
        const char* caption;
    } cases[] = {
        {"映画", GenreWords(0), 30, 11, "アクション", "ｱｸｼｮﾝ"},
        {"映画 last", GenreWords(0), 30, 29, "ＴＶ", "ＴＶ"},
        {"音楽", GenreWords(1), 27, 25, "洋", "洋楽"},
        {"音楽 ｸﾗｯｼｯｸ", GenreWords(1), 27, 3, "ｸﾗｯｼｯｸ", "ｸﾗｼｯｸ"},
        {"書籍", GenreWords(2), 41, 19, "ﾌｧﾝﾀｼﾞｰ", "ﾌｧﾝﾀ"},
        {"探訪 kinds", VisitKindWords(), 8, 0, "飲", "飲屋"},
        {"探訪 places", PrefectureWords(), 48, 29, "鳥取", "鳥取"},
        {"探訪 places after 鳥取", PrefectureWords(), 48, 30, "和歌山", "和歌山"},
        {"探訪 places last", PrefectureWords(), 48, 47, "その他", "ｿﾉ他"},
        {"料理", GenreWords(4), 28, 0, "殻", "穀類"},
        {"雑学", GenreWords(5), 16, 13, "システム手帳", "ｼｽﾃﾑ手帳"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.words.size(), c.size);
        EXPECT_EQ(std::string(c.words[c.index].stored), Sjis(c.stored));
        EXPECT_EQ(std::string(c.words[c.index].caption), Sjis(c.caption));
    }
}

TEST(ConditionFields, JoinsAtMostFiveTickedWordsFolded) {
    std::vector<bool> ticked(30);
    EXPECT_EQ(JoinTickedWords(GenreWords(0), ticked), "");
    for (int i : {29, 0, 11, 18, 19, 2}) ticked[static_cast<std::size_t>(i)] = true;
    EXPECT_EQ(JoinTickedWords(GenreWords(0), ticked), Sjis("人間,恋愛,ｱｸｼﾖﾝ,SF,ﾎﾗ-")) << "folded: small kana made large";
    std::vector<bool> cook(28);
    cook[0] = true;
    EXPECT_EQ(JoinTickedWords(GenreWords(4), cook), Sjis("殻"));
}

TEST(ConditionFields, EveryDialogFillsItsSlotsUpToTheMemo) {
    for (int category = 0; category < CategoryTotal; ++category) {
        const ConditionDialogInfo& dialog = ConditionDialogFor(category);
        SCOPED_TRACE(dialog.templateName);
        EXPECT_STREQ(dialog.templateName, Categories[category].prefix);
        const ConditionField& memo = dialog.fields.back();
        EXPECT_EQ(memo.slot, Categories[category].slotCount - 1);
        EXPECT_EQ(std::string(memo.label), Sjis("メモ："));
        for (std::size_t i = 1; i < dialog.fields.size(); ++i) EXPECT_LT(dialog.fields[i - 1].slot, dialog.fields[i].slot);
    }
    const ConditionDialogInfo& visit = ConditionDialogFor(3);
    EXPECT_EQ(std::string(visit.caption), Sjis("条件設定（探訪）"));
    ASSERT_EQ(visit.fields.size(), 9U);
    EXPECT_EQ(visit.fields[2].control, FieldControl::RadioButtons);
    EXPECT_EQ(visit.fields[3].slot, 3);
    EXPECT_EQ(visit.fields[4].slot, 5) << "field line 4 has no box";
    EXPECT_EQ(std::string(visit.fields[4].label), Sjis("交通："));
    const ConditionDialogInfo& movie = ConditionDialogFor(0);
    EXPECT_EQ(movie.fields[2].control, FieldControl::CheckBoxes);
    EXPECT_EQ(movie.fields[2].words.size(), 30U);
    EXPECT_EQ(std::string(movie.fields[6].label), Sjis("年　："));
}

}  // namespace
}  // namespace karuno
