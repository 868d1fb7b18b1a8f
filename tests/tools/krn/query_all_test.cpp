// grep with a query, with あいまい検索（強） and over every category at once,
// on a small collection packed for the purpose.
#include "tests/tools/krn/krn_fixture.h"

namespace karuno::testing {
namespace {

// Packs a small collection afresh for each test, then runs grep and search on it and checks rows,
// messages and exit codes. SetUp feeds record text to pack through standard input, and Grep puts
// the command and the folder before a test's own arguments. Serials follow the order of the
// records in SetUp, counted from 0000, so the expected rows depend on that order and not on the ID
// lines. A run gives 0 with hits, 1 without and 2 when it is refused.
class KrnQuery : public ::testing::Test {
protected:
    void SetUp() override {
        // 雑学: title, genre, ID; 映画: thirteen field lines (題名 first).
        Pack("ZATU",
             "ロック談義\n雑学\n0001\n\nろっくの話、星の王子\n---\n"
             "ジャズの夜\n雑学\n0002\n\nジャズ の名盤\n---\n"
             "無題\n雑学\n0003\n\nロックとジャズ\n---\n");
        // The seven line ends after the 1990 line are the empty fields 8 to 13 and then the empty
        // line that must come before the comment.
        Pack("EIGA", "星の王子\nTHE LITTLE PRINCE\nドラマ\n\n\n\n1990\n\n\n\n\n\n\n\nロックな映画\n---\n");
    }
    void Pack(const char* category, const std::string& records) {
        const KrnResult packed = Krn({"pack", category, "-", "-o", dir.path()}, records);
        // A failure here leaves only Pack, so SetUp still makes its next call; the test body is
        // then skipped.
        ASSERT_EQ(packed.code, 0) << packed.err;
    }
    KrnResult Grep(std::vector<std::string> args) {
        args.insert(args.begin(), {"grep", dir.path()});
        return Krn(args);
    }
    TempDir dir;
};

TEST_F(KrnQuery, QueriesFindWhatTheirTermsSay) {
    // Only 0002 holds both words. The title 談義 takes 0000 out of the second case, and 名盤 in its
    // comment takes 0001 out of the fifth. Plain --fuzzy finds ろっく only where the hiragana stands,
    // in 0000; strong finds the katakana of 0002 too.
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> serials;
    } cases[] = {
        {{"ZATU", "ロック ジャズ", "--query"}, {"0002"}},
        {{"ZATU", "ロック|ジャズ -談義", "--query"}, {"0001", "0002"}},
        {{"ZATU", "\"の 名盤\"", "--query"}, {"0001"}},
        {{"ZATU", "題名:ロック", "--query"}, {"0000"}},
        {{"ZATU", "title:ジャズ -名盤", "--query"}, {}},
        {{"ZATU", "ろっく", "--query", "--fuzzy=strong"}, {"0000", "0002"}},
        {{"ZATU", "ろっく", "--fuzzy=strong"}, {"0000", "0002"}},
        {{"ZATU", "ろっく", "--fuzzy"}, {"0000"}},
        {{"ZATU", "ロック,ジャズ"}, {"0002"}},  // without --query the dialog's grammar
        {{"ZATU", "rokku", "--romaji"}, {"0000", "0002"}},
        {{"ZATU", "rokku"}, {}},
        {{"ZATU", "romaji:jazu -名盤", "--query"}, {"0002"}},
        {{"ZATU", "jazu,rokku", "--romaji", "--fuzzy"}, {"0002"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args.back());
        const KrnResult grep = Grep(c.args);
        EXPECT_EQ(RowSerials(grep.out), c.serials) << grep.err;
        EXPECT_EQ(grep.code, c.serials.empty() ? 1 : 0);
    }
}

TEST_F(KrnQuery, AWrongQueryIsShownWithTheCharacterItStopsAt) {
    const KrnResult grep = Grep({"ZATU", "ロック \"星の", "--query"});
    EXPECT_EQ(grep.code, 2);
    EXPECT_TRUE(grep.out.empty());
    // The quote is the fifth character, but the caret goes by display width: 2 for the indent, 6
    // for three wide characters and 1 for the blank put nine blanks before it.
    EXPECT_NE(grep.err.find("no closing \" (character 5)\n  ロック \"星の\n         ^"), std::string::npos) << grep.err;

    EXPECT_NE(Grep({"ZATU", "監督:黒澤", "--query"}).err.find("no field goes by this name"), std::string::npos);
    // ALL takes a field that some category has.
    EXPECT_EQ(Grep({"ALL", "監督:黒澤", "--query"}).code, 1);
    EXPECT_EQ(Grep({"ZATU", "ろっく", "--fuzzy=weak"}).code, 2);
}

TEST_F(KrnQuery, RomajiCountsInEveryCategoryAndNeedsItsDictionary) {
    EXPECT_EQ(Grep({"ALL", "rokku", "--romaji", "-c"}).out,
              "映　画 (   1件)\n音　楽 (   0件)\n書　籍 (   0件)\n探　訪 (   0件)\n料　理 (   0件)\n"
              "雑　学 (   2件)\n");
    ::setenv("KARUNO_MIGEMO_DICT", (dir.path() + "/no-dictionary").c_str(), 1);
    const KrnResult missing = Grep({"ZATU", "rokku", "--romaji"});
    const KrnResult marked = Grep({"ZATU", "romaji:rokku", "--query"});
    // All three runs come before the checks, so that the variable is unset again whatever they
    // find.
    const KrnResult plain = Grep({"ZATU", "ロック"});
    ::unsetenv("KARUNO_MIGEMO_DICT");
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find("cmigemo-common"), std::string::npos) << missing.err;
    EXPECT_EQ(marked.code, 2);
    // Nothing else needs it.
    EXPECT_EQ(plain.code, 0) << plain.err;
}

TEST_F(KrnQuery, AllSearchesEveryCategoryInTurn) {
    const KrnResult grep = Grep({"all", "星の王子"});
    EXPECT_EQ(grep.code, 0);
    const std::vector<std::string> lines = Lines(grep.out);
    // Six captions, empty categories included, and one row under each of the two with a hit.
    ASSERT_EQ(lines.size(), 8u) << grep.out;
    EXPECT_EQ(lines[0], "映　画 (   1件)");
    EXPECT_EQ(RowSerials(lines[1]), std::vector<std::string>{"0000"});
    EXPECT_EQ(lines[2], "音　楽 (   0件)");
    EXPECT_EQ(lines[6], "雑　学 (   1件)");
    EXPECT_EQ(RowSerials(lines[7]), std::vector<std::string>{"0000"});

    const KrnResult counted = Grep({"ALL", "ロック|ジャズ", "--query", "--count"});
    EXPECT_EQ(counted.out, "映　画 (   1件)\n音　楽 (   0件)\n書　籍 (   0件)\n探　訪 (   0件)\n料　理 (   0件)\n"
                           "雑　学 (   3件)\n");
    EXPECT_EQ(Grep({"ALL", "ないはずの言葉"}).code, 1);
    // Here 1 hit in EIGA and 2 in ZATU: 9 plain lines less 6 captions leave 3.
    EXPECT_EQ(Lines(Grep({"ALL", "ロック", "--format", "jsonl"}).out).size(),
              Lines(Grep({"ALL", "ロック"}).out).size() - CategoryTotal)
            << "a machine row for each hit of every category, no captions";
}

TEST_F(KrnQuery, SearchAllTakesTheCategoriesWhoseFieldsTakeTheConditions) {
    const KrnResult search = Krn({"search", dir.path(), "ALL", "題名=星"});
    EXPECT_EQ(search.code, 0) << search.err;
    const std::vector<std::string> lines = Lines(search.out);
    ASSERT_EQ(lines.size(), 3u) << search.out;  // 映画 and 雑学 have a 題名; the others are named
    EXPECT_EQ(lines[0], "映　画 (   1件)");
    // 星の王子 stands in the comment of ZATU 0000, not in its title, so the category is searched but
    // counts 0.
    EXPECT_EQ(lines[2], "雑　学 (   0件)");
    EXPECT_NE(search.err.find("MUS_ BOOK TAMB COOK"), std::string::npos) << search.err;
    const KrnResult unknown = Krn({"search", dir.path(), "ALL", "色=赤"});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_NE(unknown.err.find("is no field"), std::string::npos);
}

}  // namespace
}  // namespace karuno::testing
