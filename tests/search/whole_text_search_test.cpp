/*
 * Runs the whole-text search over small data files made for each test, from two sides. The first
 * tests go through the engine: the pattern is put in slot 0 of its search conditions, the search
 * runs, and the hits, the view and the calls made to the interface are checked. The later ones
 * call SearchWholeText directly with a listing, a query and a sink that is handed the hits and may
 * stop the search. Data files are written before Start, except where a file newer than the
 * collection's own listing is the point. Conditions stay in the engine between runs, so loops set
 * the pattern anew for each case.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "browse/browse_list.h"
#include "browse/searches.h"
#include "search/whole_text_search.h"
#include "tests/search/collection_fixture.h"
#include "tests/support/sjis.h"

namespace karuno {
namespace {

using testing::Hits;
using testing::HitSlots;
using testing::MakeRecord;
using testing::RecordingUi;
using testing::Sjis;
using testing::TestCollection;

// Slot 0 and fuzzyFlag as the whole-text dialog leaves them.
void SetPattern(Engine& engine, std::string_view utf8, bool fuzzy) {
    SetWholeTextPattern(engine.conditions, Sjis(utf8), fuzzy);
}

TEST(WholeTextSearch, FindsWordsWithAndWithoutFolding) {
    TestCollection c;
    c.WriteDataFile(5, 0, {
        MakeRecord(5, {"t0"}, {"好きなﾛｯｸの話"}),       // 0
        MakeRecord(5, {"t1"}, {"ロックは良い"}),          // 1
        MakeRecord(5, {"t2"}, {"ﾛﾂｸ"}),                  // 2
        MakeRecord(5, {"t3"}, {"ＳＦ映画"}),              // 3
        MakeRecord(5, {"t4"}, {"sf novel"}),              // 4
        MakeRecord(5, {"t5"}, {"SF film"}),               // 5
        MakeRecord(5, {"t6"}, {"前半はロ", "ックだった"}),  // 6: split over two lines
        MakeRecord(5, {"t7"}, {"ジャズ、ブルース"}),      // 7
        MakeRecord(5, {"t8"}, {"ブルースとジャズ"}),      // 8
        MakeRecord(5, {"t9"}, {"ジャズだけ"}),            // 9
    });
    Engine& e = c.Start(5);
    // Line breaks and blanks don't count in either mode, so slot 6 is found across its two lines
    // and "ロ ック" finds what ロック does. A comma asks for all the words in any order: slots 7 and 8
    // hold both, slot 9 has ジャズ alone and stays out. Folding makes width, case and the small ッ
    // alike, which brings in slots 0 and 2.
    const struct {
        const char* pattern;
        bool fuzzy;
        std::vector<int> slots;
    } cases[] = {
        {"ロック", true, {0, 1, 2, 6}},
        {"ロック", false, {1, 6}},
        {"ＳＦ", false, {3}},
        {"sf", false, {4}},
        {"SF", false, {5}},
        {"ＳＦ", true, {3, 4, 5}},
        {"sf", true, {3, 4, 5}},
        {"SF", true, {3, 4, 5}},
        {"ロ ック", false, {1, 6}},
        {"ブルース,ジャズ", false, {7, 8}},
        {"ジャズ,ブルース", true, {7, 8}},
        {"ジャズ、ブルース", false, {7}},   // without folding 、 is an ordinary character
        {"ジャズ、ブルース", true, {7, 8}},
        {"ジャズ，ブルース", true, {7, 8}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.pattern) + (testCase.fuzzy ? " fuzzy" : " exact"));
        SetPattern(e, testCase.pattern, testCase.fuzzy);
        RecordingUi ui;
        ASSERT_TRUE(RunWholeTextSearch(e, ui));
        EXPECT_EQ(HitSlots(e.hits), testCase.slots);
    }
}

TEST(WholeTextSearch, NeverLooksAtTheMemo) {
    TestCollection c;
    c.WriteDataFile(5, 0, {MakeRecord(5, {"t0"}, {"plain"})});
    Engine& e = c.Start(5);
    RecordingUi ui;
    // The memo block of file 0 is loaded before SaveMemo writes to slot 0 of that file. The word
    // is in the memo alone, so a hit could come from nowhere else.
    LoadMemoBlock(e.memo, 0);
    SaveMemo(e.memo, ui, {0, 0}, "onlyinmemo", true);
    SetPattern(e, "onlyinmemo", true);
    ASSERT_TRUE(RunWholeTextSearch(e, ui));
    EXPECT_TRUE(Hits(e.hits).empty());
}

TEST(WholeTextSearch, PatternIsStoredAsTheDialogLeavesIt) {
    SearchConditions conditions;
    // Slot 3 and the flag start out with leftovers, so the checks below show that they were
    // overwritten and not just found empty.
    conditions.SetSlot(3, "left over");
    conditions.Slot(1)[0] = 7;  // any value but 1 means no folding
    EXPECT_FALSE(conditions.FuzzyFlag());

    SetWholeTextPattern(conditions, Sjis("ガイド\r\n 本　"), true);
    EXPECT_TRUE(conditions.FuzzyFlag());
    EXPECT_FALSE(conditions.HasPattern(3)) << "every other slot is cleared";
    EXPECT_STREQ(conditions.Slot(0), WholeTextPattern(Sjis("ガイド\r\n 本　"), FoldLevel::Fuzzy).c_str());
    // Folding turns the full-width katakana into half-width, with the voiced mark as a character
    // of its own (ガ becomes ｶﾞ). The line break, the blank and the full-width blank are gone.
    EXPECT_EQ(std::string(conditions.Slot(0)), Sjis("ｶﾞｲﾄﾞ本"));

    SetWholeTextPattern(conditions, Sjis("Ａ b\r\n　c"), false);
    EXPECT_FALSE(conditions.FuzzyFlag());
    EXPECT_EQ(std::string(conditions.Slot(0)), Sjis("Ａbc")) << "stripped, not folded";

    // A pattern longer than the slot is cut to PatternMax characters. These are single bytes, so
    // the cut can't fall inside a two-byte character here.
    SetWholeTextPattern(conditions, std::string(100, 'x'), false);
    EXPECT_EQ(std::string(conditions.Slot(0)), std::string(PatternMax, 'x'));
}

TEST(WholeTextSearch, EmptyPatternOnlyShowsTheMessage) {
    TestCollection c;
    c.WriteDataFile(5, 0);
    Engine& e = c.Start(5);
    // Lists all 100 records, newest first, so there is a list that the refused search must leave
    // as it was. The last two checks look for it.
    BrowseNewestFirst(e);
    e.conditions.SetFuzzyFlag(true);
    RecordingUi ui;
    EXPECT_FALSE(RunWholeTextSearch(e, ui));
    // One call in all: the search turns back before the wait cursor and the first repaint.
    ASSERT_EQ(ui.calls.size(), 1U);
    EXPECT_EQ(ui.calls[0].text, Sjis("検索語を入力して下さい."));
    EXPECT_EQ(ui.calls[0].caption, "KarWin");
    EXPECT_EQ(e.hits.hitCount, 100);
    EXPECT_TRUE(e.hits.listedNewestFirst);
}

TEST(WholeTextSearch, RepaintsOncePerDataFileWithTheCountsByFileNumber) {
    TestCollection c;
    // The numbers leave a gap after 1, which tells a count by file number from a count of files.
    for (int f : {0, 1, 5}) c.WriteDataFile(5, f);
    Engine& e = c.Start(5);
    // Values no search here would give, so that the first repaint can be seen to use the old
    // counts and the row checks below to find a reset.
    e.view.shownCount = 42;
    e.view.totalCount = 420;
    e.view.topRow = 90;
    e.view.selectedRow = 95;
    SetPattern(e, "filler 99", false);
    RecordingUi ui;
    c.RecordCounts(ui);
    ASSERT_TRUE(RunWholeTextSearch(e, ui));
    std::vector<std::string> calls;
    for (const auto& call : ui.calls) calls.push_back(call.what + " " + call.text);
    // The first repaint still shows the old 42/420. After that the total is (file number + 1) *
    // 100, so file 5 gives 600 though just three files exist, and the shown count grows by the one
    // "filler 99" in each file.
    EXPECT_EQ(calls, (std::vector<std::string>{"wait ", "repaint-erase 42/420", "repaint 1/100", "repaint 2/200",
                                               "repaint 3/600"}));
    EXPECT_EQ(e.view.topRow, 0);
    EXPECT_EQ(e.view.selectedRow, 1);
    EXPECT_EQ(e.view.currentHit, 1);
    EXPECT_FALSE(e.hits.listedNewestFirst);
    EXPECT_TRUE(e.conditions.HasPattern(0)) << "the slots are left for the next dialog";
}

TEST(WholeTextSearch, OrdersByTheYearReadBeforeFolding) {
    TestCollection c;
    // The seventh field holds the year. Were it read after folding, １９８０ would become 1980 and the
    // order would be 2, 0, 1. The blank before 1970 does no harm, and slot 3 lacks the word.
    c.WriteDataFile(2, 0, {
        MakeRecord(2, {"本", "", "", "", "", "", "１９８０"}, {"word"}),
        MakeRecord(2, {"本", "", "", "", "", "", "1999"}, {"word"}),
        MakeRecord(2, {"本", "", "", "", "", "", " 1970"}, {"word"}),
        MakeRecord(2, {"本", "", "", "", "", "", ""}, {"other"}),
    });
    Engine& e = c.Start(2);
    SetPattern(e, "ＷＯＲＤ", true);
    RecordingUi ui;
    ASSERT_TRUE(RunWholeTextSearch(e, ui));
    // Full-width digits read as no year: after every real year.
    EXPECT_EQ(HitSlots(e.hits), (std::vector<int>{2, 1, 0}));
}

TEST(WholeTextSearch, SeesWholeRecordsAcrossWindowBorders) {
    TestCollection c;
    std::vector<std::string> records;
    for (int s = 0; s < 100; ++s) {
        // The run of b's is 900 to 978 bytes long, changing with the slot (s % 7), so the records
        // don't line up with the borders of the blocks read.
        std::string record = MakeRecord(5, {"title"}, {std::string(900 + 13 * (s % 7), 'b'), "end" + std::to_string(s)});
        records.push_back(record);
    }
    c.WriteDataFile(5, 0, records);
    Engine& e = c.Start(5);
    for (int s : {0, 45, 46, 47, 48, 49, 50, 99}) {
        SCOPED_TRACE(s);
        // The pattern runs from the last b over the line break, through the "end" line and into
        // the closing "---", so the whole tail of the record must be seen in one piece. A record
        // lost at a border would give no hit, one seen twice a second hit.
        SetPattern(e, "bend" + std::to_string(s) + "---", false);
        RecordingUi ui;
        ASSERT_TRUE(RunWholeTextSearch(e, ui));
        EXPECT_EQ(HitSlots(e.hits), std::vector<int>{s});
    }
}

}  // namespace
}  // namespace karuno

namespace karuno {
namespace {

// Records what the search hands over and stops once it holds `stopAfter` hits.
struct StoppingSink final : HitSink {
    explicit StoppingSink(std::size_t stopAfter) : stopAfter(stopAfter) {}
    // The hit is kept before the answer is given, so the one that reaches the limit is counted.
    // With stopAfter 2 the first call returns true (1 < 2) and the second false.
    bool Add(const FoundRecord& hit) override {
        hits.emplace_back(hit.fileNumber, hit.slot);
        return hits.size() < stopAfter;
    }
    // Lets the search go on, so that Add alone decides when it stops.
    bool FileDone(int fileNumber) override {
        filesDone.push_back(fileNumber);
        return true;
    }
    std::size_t stopAfter;
    std::vector<std::pair<int, int>> hits;
    std::vector<int> filesDone;
};

TEST(SearchWholeText, HandsHitsOverInFileAndSlotOrderAndStopsWhenTheSinkSaysSo) {
    using testing::MakeRecord;
    testing::TestCollection c;
    c.WriteDataFile(5, 0, {MakeRecord(5, {"t0"}, {"kiwi"}), MakeRecord(5, {"t1"}, {"plain"}),
                           MakeRecord(5, {"t2"}, {"kiwi"})});
    // Here the word is in the title, so the field lines are searched as well as the comment. Files
    // 1 and 2 don't exist and are stepped over.
    c.WriteDataFile(5, 3, {MakeRecord(5, {"kiwi"})});
    Engine& e = c.Start(5);
    const CollectionListing listing(e.collection.dataDir);
    const WholeTextQuery query{"kiwi", FoldLevel::Stripped};

    StoppingSink all(100);
    EXPECT_TRUE(SearchWholeText(e.collection, listing, 5, query, all));
    EXPECT_EQ(all.hits, (std::vector<std::pair<int, int>>{{0, 0}, {0, 2}, {3, 0}}));
    EXPECT_EQ(all.filesDone, (std::vector<int>{0, 3}));

    StoppingSink two(2);
    // The second hit is slot 2 of file 0. The search returns false right there, before that file
    // is reported done and before file 3 is reached.
    EXPECT_FALSE(SearchWholeText(e.collection, listing, 5, query, two));
    EXPECT_EQ(two.hits.size(), 2u);
    EXPECT_TRUE(two.filesDone.empty());
}

// The title screen's box reads the folder afresh for every search: a data
// file made since the collection's own listing, under a name in lower case,
// is read through the listing the search is given.
TEST(SearchWholeText, ReadsTheFilesOfTheListingItIsGiven) {
    using testing::MakeRecord;
    testing::TestCollection c;
    c.WriteDataFile(5, 0, {MakeRecord(5, {"t0"}, {"plain"})});
    Engine& e = c.Start(5);
    // Written after Start, so the collection's own listing, made earlier, doesn't have this file.
    // The search can find it through `fresh` alone.
    c.WriteDataFile(5, 1, {MakeRecord(5, {"t1"}, {"kiwi"})});
    std::filesystem::rename(c.dir.File("ZATU0001.KRN"), c.dir.File("zatu0001.krn"));
    const CollectionListing fresh(e.collection.dataDir);
    testing::CollectingSink sink;
    EXPECT_TRUE(SearchWholeText(e.collection, fresh, 5, WholeTextQuery{"kiwi", FoldLevel::Stripped}, sink));
    EXPECT_EQ(sink.found, (std::vector<std::pair<int, int>>{{1, 0}}));
}

// The find boxes search a record's memo with its text; a term on the memo
// field looks in the memo alone, from every search that takes a query.
TEST(SearchWholeText, FindsRecordsByTheirMemosWhereAsked) {
    using testing::MakeRecord;
    testing::TestCollection c;
    c.WriteDataFile(5, 0, {MakeRecord(5, {"t0"}, {"apple"}), MakeRecord(5, {"t1"}, {"banana"}),
                           MakeRecord(5, {"t2"}, {"cherry"})});
    Engine& e = c.Start(5);
    testing::RecordingUi ui;
    LoadMemoBlock(e.memo, 0);
    SaveMemo(e.memo, ui, {0, 0}, "banana split", true);
    SaveMemo(e.memo, ui, {0, 2}, "apple pie", true);
    const CollectionListing listing(e.collection.dataDir);
    struct Case {
        const char* query;
        bool withMemos;
        std::vector<std::pair<int, int>> hits;
    };
    // A memo: term looks in the memos whatever withMemos says, which otherwise decides whether
    // plain words do. In "apple -pie" slot 2 has apple in its memo but is thrown out by the pie
    // beside it, leaving slot 0.
    const Case cases[] = {
        {"banana", true, {{0, 0}, {0, 1}}},
        {"banana", false, {{0, 1}}},
        {"memo:banana", false, {{0, 0}}},
        {"memo:apple", true, {{0, 2}}},
        {"apple -pie", true, {{0, 0}}},
        {"cherry memo:pie", false, {{0, 2}}},
        {"memo:kiwi", true, {}},
        // The end of a record's text and the start of its memo are no word.
        {"applebanana", true, {}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.query);
        WholeTextQuery query{"", FoldLevel::Stripped, ParseQuery(testCase.query).query};
        query.withMemos = testCase.withMemos;
        // Without a parsed query the search would fall back on the empty pattern, so the case ends
        // here.
        ASSERT_TRUE(query.query);
        testing::CollectingSink sink;
        EXPECT_TRUE(SearchWholeText(e.collection, listing, 5, query, sink));
        EXPECT_EQ(sink.found, testCase.hits);
    }
    // A plain word narrowed by the candidate index still finds a memo.
    WholeTextQuery plain{"banana", FoldLevel::Stripped};
    plain.withMemos = true;
    // MakeIndex comes first so that ReadIndex has an index to read. The text of slot 0 is apple
    // and banana is in its memo alone, so narrowing by the records' text without regard to memos
    // would lose it.
    for (CandidateIndexUse use : {CandidateIndexUse::MakeIndex, CandidateIndexUse::ReadIndex}) {
        testing::CollectingSink sink;
        EXPECT_TRUE(SearchWholeText(e.collection, listing, 5, plain, sink, use));
        EXPECT_EQ(sink.found, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}}));
    }
}

}  // namespace
}  // namespace karuno
