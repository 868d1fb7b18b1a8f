/*
 * Pins down the tables behind the condition dialogs: the words of the tick boxes, the fields of
 * each category with their labels, and the lookup of a field by name. Expected texts are written
 * in UTF-8 and converted, because the tables hold Shift-JIS. Some tests probe chosen entries,
 * others walk every category for rules that must hold throughout, so a new table entry is checked
 * without a new case.
 */
#include "search/condition_fields.h"

#include <gtest/gtest.h>

#include "tests/support/sjis.h"

namespace karuno {
namespace {

using testing::Sjis;

// Each case checks the length of a list and one entry in it, which catches a word added, lost or
// moved before that entry. Stored word and caption are checked apart because they can differ:
// entry 25 of the music list is stored as 洋 but shown as 洋楽.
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
        {"探訪 kinds", GenreWords(3), 8, 0, "飲", "飲屋"},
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
    // Six boxes are ticked out of order. The words still join in box order 0, 2, 11, 18, 19, and
    // the sixth, box 29 (ＴＶ), is left out because five is the limit.
    for (int i : {29, 0, 11, 18, 19, 2}) ticked[static_cast<std::size_t>(i)] = true;
    EXPECT_EQ(JoinTickedWords(GenreWords(0), ticked), Sjis("人間,恋愛,ｱｸｼﾖﾝ,SF,ﾎﾗ-")) << "folded: small kana made large";
    std::vector<bool> cook(28);
    cook[0] = true;
    EXPECT_EQ(JoinTickedWords(GenreWords(4), cook), Sjis("殻"));
}

TEST(ConditionFields, EveryDialogAsksForItsFieldsAndTheMemo) {
    for (int category = 0; category < CategoryTotal; ++category) {
        SCOPED_TRACE(category);
        const std::span<const CategoryField> fields = CategoryFields(category);
        // The memo counts as a slot and is the last field of every category, so back() below is
        // the memo.
        ASSERT_EQ(fields.size(), static_cast<std::size_t>(Categories[category].slotCount));
        EXPECT_EQ(std::string(fields.back().dialogLabel), Sjis("メモ："));
        EXPECT_EQ(fields.back().recordLabel, nullptr) << "the view shows the memo apart";
        EXPECT_EQ(fields.back().indexCaption, nullptr) << "the memo has no index file";
        for (const CategoryField& field : fields) {
            // Words and box controls go together in both directions: a box control without words
            // fails, and so do words on a control without boxes.
            const bool boxes = field.control == FieldControl::CheckBoxes || field.control == FieldControl::RadioButtons;
            EXPECT_EQ(boxes, !field.words.empty()) << field.slot;
        }
    }
    EXPECT_TRUE(CategoryFields(6).empty());
    EXPECT_EQ(std::string(ConditionDialogCaption(3)), Sjis("条件設定（探訪）"));
    const std::span<const CategoryField> visit = CategoryFields(3);
    EXPECT_EQ(visit[2].control, FieldControl::RadioButtons);
    EXPECT_EQ(visit[4].control, FieldControl::None) << "field line 4 has no box";
    EXPECT_EQ(visit[4].dialogLabel, nullptr);
    const std::span<const CategoryField> movie = CategoryFields(0);
    EXPECT_EQ(movie[2].words.size(), 30U);
    EXPECT_EQ(std::string(movie[6].dialogLabel), Sjis("年　："));
    EXPECT_EQ(std::string(movie[6].recordLabel), Sjis("年国："));
    EXPECT_EQ(movie[7].recordLabel, nullptr) << "the country is shown on the year's line";
    EXPECT_EQ(std::string(movie[9].dialogLabel), Sjis("製作："));
    EXPECT_EQ(std::string(movie[9].recordLabel), Sjis("制作："));
}

// A field answers to its dialog label, record label, index caption and ASCII key, with or without
// the colon and regardless of width or case. 年国 finds nothing because that record label covers two
// fields, year and country. A part of a name such as 分, a bare colon and an unknown category find
// nothing either.
TEST(FindField, TakesEveryNameOfAField) {
    const struct {
        int category;
        const char* name;  // UTF-8
        int slot;          // -1: no field
    } cases[] = {
        {0, "題名", 0},   {0, "題名：", 0},     {0, "title", 0},      {0, "TITLE", 0},
        {0, "制作", 9},   {0, "製作", 9},       {0, "production", 9}, {0, "ＳＴ", 5},
        {0, "ｽﾀｯﾌ", 5},   {0, "staff", 5},      {0, "年", 6},         {0, "年　：", 6},
        {0, "国", 7},     {0, "country", 7},    {0, "年国", -1},      {0, "ID", 12},
        {0, "ＩＤ", 12},  {0, "ｉｄ", 12},      {0, "メモ", 13},      {0, "memo", 13},
        {1, "年月", 3},   {1, "year_month", 3}, {1, "artist", 1},     {3, "line4", 4},
        {3, "交通", 5},   {3, "場所", 2},       {5, "分類", 1},       {5, "genre", 1},
        {0, "", -1},      {0, "：", -1},        {0, "分", -1},        {1, "原題", -1},
        {6, "title", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CategoryField* field = FindField(c.category, Sjis(c.name));
        EXPECT_EQ(field != nullptr ? field->slot : -1, c.slot);
    }
}

TEST(FindField, NoNameStandsForTwoFields) {
    for (int category = 0; category < CategoryTotal; ++category) {
        for (const CategoryField& field : CategoryFields(category)) {
            SCOPED_TRACE(std::to_string(category) + " " + field.asciiKey);
            // A record label that also covers the next field is left out, since it could not lead
            // back to one field. Labels a field does not have are null and are skipped below.
            for (const char* name : {field.dialogLabel, field.indexCaption, field.asciiKey,
                                     field.recordJoinsNext ? nullptr : field.recordLabel}) {
                if (name == nullptr) continue;
                const CategoryField* found = FindField(category, name);
                ASSERT_NE(found, nullptr);
                EXPECT_EQ(found->slot, field.slot);
            }
        }
    }
}

}  // namespace
}  // namespace karuno
