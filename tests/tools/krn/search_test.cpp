// search and grep against the engine's own searches.
#include "browse/searches.h"
#include "matching/fold_text.h"
#include "search/condition_fields.h"
#include "tests/support/recording_ui.h"
#include "tests/support/sjis.h"
#include "tests/tools/krn/krn_fixture.h"

namespace karuno::testing {
namespace {

using KrnSearch = KrnCollection;

// A slot filled as the condition dialog fills it.
struct DialogEntry {
    // Counts field lines from 0, as krn's numeric conditions do: slot 6 and the condition
    // 6=1970-1985 mean the same line.
    int slot;
    std::string text;                 // a text box (UTF-8), folded
    // If this holds a word, text is ignored. The words are those stored in the records, which can
    // differ from the box captions: 洋楽 is stored as 洋.
    std::vector<std::string> ticked;  // or the stored words of ticked boxes
};

// Gives the result krn is measured against: it fills the engine's condition slots from the
// entries, runs the engine's own search and returns the serials of the hits in order.
std::vector<std::string> EngineSearch(Engine& engine, const std::vector<DialogEntry>& entries) {
    // Conditions stay in the engine between searches, and one left over would narrow this search.
    engine.conditions.Clear();
    for (const auto& entry : entries) {
        std::string pattern;
        if (entry.ticked.empty()) {
            pattern = Sjis(entry.text);
            // Folds in place, so the string's size may no longer fit its text. That does no harm,
            // because SetSlot below gets a C string and stops at the NUL.
            FoldText(pattern.data(), pattern.c_str());
        } else {
            const CategoryField* field = FieldOfSlot(engine.curCategory, entry.slot);
            std::vector<bool> ticked(field->words.size(), false);
            // Walks the field's own word list, so the pattern follows the order of the boxes
            // whatever order the entry uses: 記録, ＴＶ gives the same as ＴＶ, 記録. A word that matches
            // no box is dropped without a sign, so a misspelt one ends as a different pattern.
            for (std::size_t i = 0; i < field->words.size(); ++i)
                for (const auto& word : entry.ticked) ticked[i] = ticked[i] || Sjis(word) == field->words[i].stored;
            pattern = JoinTickedWords(field->words, ticked);
        }
        engine.conditions.SetSlot(entry.slot, pattern.c_str());
    }
    RecordingUi ui;
    RunConditionSearch(engine, ui);
    return HitSerials(engine);
}

struct SearchCase {
    const char* name;
    int category;
    std::vector<std::string> args;  // conditions as krn takes them
    std::vector<DialogEntry> dialog;
};

// Runs each case twice, through krn's command line and through the engine with the slots set
// directly, and wants the same serials in the same order.
TEST_F(KrnSearch, FindsWhatTheConditionDialogFinds) {
    const std::vector<SearchCase> cases = {
        {"year range by label", 0, {"年=1970-1985"}, {{6, "1970-1985", {}}}},
        {"the dialog's label with its colon", 0, {"年　：=1970-1985"}, {{6, "1970-1985", {}}}},
        {"a field line number", 0, {"6=1970-1985"}, {{6, "1970-1985", {}}}},
        {"a genre by its box caption", 0, {"分類=ﾎﾗｰ"}, {{2, "", {"ホラー"}}}},
        {"two genres", 0, {"分類=ＴＶ,記録"}, {{2, "", {"記録", "ＴＶ"}}}},
        {"two fields", 0, {"題名=の", "国=日本"}, {{0, "の", {}}, {7, "日本", {}}}},
        {"the record view's label", 0, {"制作=東宝"}, {{9, "東宝", {}}}},
        {"the dialog's label of the same field", 0, {"製作=東宝"}, {{9, "東宝", {}}}},
        {"the ASCII keys of export", 0, {"year=1970-1985", "production=東宝"}, {{6, "1970-1985", {}}, {9, "東宝", {}}}},
        {"ID in half width", 1, {"ID=M01"}, {{4, "M01", {}}}},
        {"music genre captioned 洋楽 stores 洋", 1, {"分類=洋楽"}, {{2, "", {"洋"}}}},
        {"book", 2, {"著者=村上"}, {{3, "村上", {}}}},
        {"visit place, a radio button", 3, {"場所=東京"}, {{2, "", {"東京"}}}},
        {"visit 交通 is line 5", 3, {"交通=駅"}, {{5, "駅", {}}}},
        {"cook 穀類 stores 殻", 4, {"分類=穀類"}, {{1, "", {"殻"}}}},
        {"trivia, folded text", 5, {"題名=ｼｽﾃﾑ"}, {{0, "ｼｽﾃﾑ", {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"search", dir.path(), Categories[c.category].prefix};
        args.insert(args.end(), c.args.begin(), c.args.end());
        KrnResult search = Krn(args);
        Engine engine;
        OpenEngine(engine, c.category);
        const std::vector<std::string> expected = EngineSearch(engine, c.dialog);
        // Two empty results would agree without proving anything, so each case must find at least
        // one record.
        EXPECT_FALSE(expected.empty()) << "the case should find records in the generated collection";
        EXPECT_EQ(RowSerials(search.out), expected);
        // As with grep, exit code 0 means hits and 1 means none; 2 is kept for requests that are
        // refused.
        EXPECT_EQ(search.code, expected.empty() ? 1 : 0) << search.err;
    }
}

// Runs one command before and after the index files are made. The -v messages prove which path was
// taken, and the outputs must be equal to the byte.
TEST_F(KrnSearch, IndexFilesGiveTheSameHitsInTheSameYearOrder) {
    const std::vector<std::string> conditions = {"分類=人間", "題名=の"};
    std::vector<std::string> args = {"search", "-v", dir.path(), "EIGA"};
    args.insert(args.end(), conditions.begin(), conditions.end());
    KrnResult byData = Krn(args);
    EXPECT_NE(byData.err.find("through data files"), std::string::npos);
    // Both fields named in the conditions get an index; the search must then report that it went
    // through the index files.
    ASSERT_EQ(Krn({"index", dir.path(), "set", "EIGA", "分類", "題名"}).code, 0);
    KrnResult byIndex = Krn(args);
    EXPECT_NE(byIndex.err.find("through index files"), std::string::npos);
    EXPECT_EQ(byIndex.out, byData.out);
    EXPECT_FALSE(byData.out.empty());
}

// Two memos share the text あとで, and only the second contains 確か. This tells a search that reads
// the memo text from one that merely finds records with a memo, and shows that the メモ label works
// like --memo.
TEST_F(KrnSearch, TheMemoIsACondition) {
    ASSERT_EQ(Krn({"memo", dir.path(), "ZATU", "0107", "あとで読む"}).code, 0);
    ASSERT_EQ(Krn({"memo", dir.path(), "ZATU", "0304", "あとで確かめる"}).code, 0);
    KrnResult search = Krn({"search", dir.path(), "ZATU", "--memo", "あとで"});
    EXPECT_EQ(RowSerials(search.out), (std::vector<std::string>{"0107", "0304"}));
    EXPECT_EQ(RowSerials(Krn({"search", dir.path(), "ZATU", "メモ=確か"}).out), (std::vector<std::string>{"0304"}));
    EXPECT_EQ(Krn({"search", dir.path(), "ZATU", "--memo", "存在しない"}).code, 1);
}

// Refusal must be distinguishable from a search without hits: exit code 2 instead of 1, a message
// on the error stream and nothing on standard output.
TEST_F(KrnSearch, ConditionsTheDialogCouldNotHoldAreRefused) {
    struct Refused {
        const char* category;
        std::vector<std::string> conditions;
    };
    // Most entries break a single rule. 題名 and 0 name the same slot in EIGA, so giving both would
    // make one condition overwrite the other.
    const std::vector<Refused> refused = {
        {"ZATU", {"監督=黒澤"}},                        // no field of 雑学
        {"EIGA", {"題名"}},                             // no '='
        {"EIGA", {"分類=ＳＦ,宇宙"}},                   // not a box word
        {"EIGA", {"分類=人間,家族,恋愛,青春,子供,笑い"}},  // six words
        {"EIGA", {"題名=" + std::string(80, 'x')}},     // more than a slot holds
        {"EIGA", {"題名=a", "0=b"}},                    // one field twice
        {"EIGA", {"13=x"}},                             // field lines are 0..12
        {"TAMB", {"4=x"}},                              // the line no dialog box fills
        {"EIGA", {}},                                   // no condition at all
        {"EIGA", {"題名="}},                            // an empty text is none either
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.conditions.empty() ? "(none)" : r.conditions[0]);
        std::vector<std::string> args = {"search", dir.path(), r.category};
        args.insert(args.end(), r.conditions.begin(), r.conditions.end());
        KrnResult search = Krn(args);
        EXPECT_EQ(search.code, 2);
        EXPECT_FALSE(search.err.empty());
        EXPECT_TRUE(search.out.empty());
    }
    // 場所 is a set of radio buttons, so it takes a single word, while the check boxes of 分類 accept
    // several. The message has to say so.
    KrnResult place = Krn({"search", dir.path(), "TAMB", "場所=東京,大阪"});
    EXPECT_EQ(place.code, 2);
    EXPECT_NE(place.err.find("one"), std::string::npos);
}

// Checks grep against the engine's whole-text search for plain and fuzzy patterns, including lists
// with a comma or a space, half-width kana and a phrase meant to find nothing.
TEST_F(KrnSearch, GrepFindsWhatTheWholeTextSearchFinds) {
    struct GrepCase {
        int category;
        std::string text;
        bool fuzzy;
    };
    const std::vector<GrepCase> cases = {
        {0, "ロック", false}, {0, "ロック", true}, {0, "原作,違う", false}, {1, "ｼﾞｬｽﾞ", true},
        {3, "駅 前", false},  {5, "ｼｽﾃﾑ", true}, {5, "システム", false},   {4, "ないはずの言葉", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + (c.fuzzy ? " fuzzy" : ""));
        std::vector<std::string> args = {"grep", dir.path(), Categories[c.category].prefix, c.text};
        if (c.fuzzy) args.push_back("--fuzzy");
        KrnResult grep = Krn(args);

        Engine engine;
        OpenEngine(engine, c.category);
        // The engine gets the text in Shift_JIS, its own encoding, while krn is given the same
        // text in UTF-8 and has to convert it itself.
        SetWholeTextPattern(engine.conditions, Sjis(c.text), c.fuzzy);
        RecordingUi ui;
        RunWholeTextSearch(engine, ui);
        EXPECT_EQ(RowSerials(grep.out), HitSerials(engine));
        // The expected code comes from the engine's hit count, so a case without hits needs no
        // entry of its own.
        EXPECT_EQ(grep.code, engine.hits.hitCount == 0 ? 1 : 0);

        // The same arguments are run again, now printing the bare number of hits in place of the
        // rows.
        args.push_back("--count");
        EXPECT_EQ(Krn(args).out, std::to_string(engine.hits.hitCount) + "\n");
    }
}

}  // namespace
}  // namespace karuno::testing
