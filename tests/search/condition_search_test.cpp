/*
 * Runs searches over small written collections and checks the hits, their order, the counts and
 * the view they leave behind. A condition search goes either through the data files or through
 * index files, so several tests run both ways and expect the same hits or spell out the
 * difference. A finished search clears the condition slots, so a test that searches again sets
 * them anew. The last test compares the two ways on generated collections, with conditions drawn
 * from the records themselves.
 */
#include <gtest/gtest.h>

#include <random>

#include "browse/browse_list.h"
#include "browse/searches.h"
#include "collection/index_files.h"
#include "indexing/index_builder.h"
#include "matching/fold_text.h"
#include "search/condition_fields.h"
#include "tests/collection/collection_fixtures.h"
#include "tests/search/collection_fixture.h"
#include "tests/support/sjis.h"
#include "text/sjis_bytes.h"
#include "tools/generator/collection_generator.h"

namespace karuno {
namespace {

using testing::BuildAllIndexes;
using testing::Hits;
using testing::MakeRecord;
using testing::RecordingUi;
using testing::Sjis;
using testing::TestCollection;

std::vector<std::string> StatusTexts(const RecordingUi& ui, const char* what) {
    std::vector<std::string> out;
    for (const auto& call : ui.calls)
        if (call.what == what) out.push_back(call.text);
    return out;
}

TEST(ConditionSearch, WithoutAnyPatternOnlyShowsTheMessage) {
    TestCollection c;
    c.WriteDataFile(0, 0);
    Engine& e = c.Start(0);
    BrowseNewestFirst(e);
    // Values unlike those a search leaves behind, so the checks below would notice if the refused
    // search had reset the view.
    e.view.topRow = 30;
    e.view.selectedRow = 35;
    const auto before = Hits(e.hits);
    e.conditions.Slot(14)[0] = 'x';  // no condition slot of any category

    RecordingUi ui;
    EXPECT_FALSE(RunConditionSearch(e, ui));
    ASSERT_EQ(ui.calls.size(), 1U);
    const auto& message = ui.calls[0];
    EXPECT_EQ(message.what, "message");
    EXPECT_EQ(message.text, Sjis("検索語を入力して下さい."));
    EXPECT_EQ(message.caption, "KarWin");
    EXPECT_EQ(message.icon, MessageIcon::Exclamation);
    EXPECT_EQ(message.buttons, MessageButtons::Ok);
    EXPECT_EQ(message.owner, MessageOwner::MainWindow);
    EXPECT_EQ(Hits(e.hits), before);
    EXPECT_EQ(e.view.topRow, 30);
    EXPECT_EQ(e.view.selectedRow, 35);
    EXPECT_TRUE(e.hits.listedNewestFirst);
    // A refused search does not clear the slots either, unlike one that ran.
    EXPECT_EQ(e.conditions.Slot(14)[0], 'x');
}

// The tests that must hold for both ways of the condition search: through
// the data files, and through index files built for every field.
class ConditionSearchWays : public ::testing::TestWithParam<bool> {
protected:
    // The parameter only decides whether a test builds index files before it searches; the search
    // itself picks its way from what it finds in the folder.
    static bool WithIndex() { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Ways, ConditionSearchWays, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "IndexFiles" : "DataFiles";
                         });

// The file numbers have a gap on purpose, because the two ways count differently across it. The
// data way reports after each file and counts up to the file number, so file 5 brings the total to
// 600. The index way reports before each file and counts only files that exist, so its last status
// is 22/200 and its final total 300.
TEST_P(ConditionSearchWays, TotalCountSequenceForDataFilesZeroOneAndFive) {
    TestCollection c;
    for (int f : {0, 1, 5}) c.WriteDataFile(5, f);
    Engine& e = c.Start(5);
    if (WithIndex()) BuildAllIndexes(e, 5);
    c.SetFoldedSlot(0, "filler 1");
    EXPECT_EQ(ConditionSearchUsesIndex(e.collection, e.curCategory, e.conditions), WithIndex());

    RecordingUi ui;
    c.RecordCounts(ui);
    ASSERT_TRUE(RunConditionSearch(e, ui));
    // "filler 1" occurs in fillers 1 and 10..19 of every file.
    const std::vector<std::string> expected =
        WithIndex() ? std::vector<std::string>{"0/0", "11/100", "22/200"}
                    : std::vector<std::string>{"11/100", "22/200", "33/600"};
    EXPECT_EQ(StatusTexts(ui, "status"), expected);
    EXPECT_EQ(e.view.shownCount, 33);
    EXPECT_EQ(e.view.totalCount, WithIndex() ? 300 : 600);
    // The wait call must come before the first status, so that it covers the whole search.
    EXPECT_EQ(ui.calls.front().what, "wait");
    // Without a year the hits stay in file and slot order.
    const auto hits = Hits(e.hits);
    ASSERT_EQ(hits.size(), 33U);
    EXPECT_EQ(hits[0], std::make_pair(0, 1));
    EXPECT_EQ(hits[1], std::make_pair(0, 10));
    EXPECT_EQ(hits[11], std::make_pair(1, 1));
    EXPECT_EQ(hits[32], std::make_pair(5, 19));
}

// A sink that answers false stops either way at once; the search leaves
// the engine's list and view alone.
TEST_P(ConditionSearchWays, ASinkThatIsFullStopsTheSearch) {
    TestCollection c;
    for (int f : {0, 1}) c.WriteDataFile(5, f);
    Engine& e = c.Start(5);
    if (WithIndex()) BuildAllIndexes(e, 5);
    c.SetFoldedSlot(0, "filler 1");
    // Refuses further hits by answering false to the third one. The start value -1 for finished
    // differs from every record count, so even a call with 0 would show.
    struct TakesThree final : ConditionHitSink {
        std::vector<std::pair<int, int>> hits;
        int finished = -1;
        bool Add(const FoundRecord& hit) override {
            hits.emplace_back(hit.fileNumber, hit.slot);
            return hits.size() < 3;
        }
        void Finished(int records) override { finished = records; }
    } sink;
    const auto before = Hits(e.hits);
    // The return value tells which way was taken. The third hit is kept although Add answers false
    // to it, and no fourth may follow.
    EXPECT_EQ(SearchByConditions(e.collection, 5, e.conditions, e.memo, sink), WithIndex());
    EXPECT_EQ(sink.hits, (std::vector<std::pair<int, int>>{{0, 1}, {0, 10}, {0, 11}}));
    EXPECT_EQ(sink.finished, -1) << "a stopped search has not finished";
    EXPECT_EQ(Hits(e.hits), before);
}

TEST(ConditionSearch, EndsInTheListFromTheTopWithTheSlotsCleared) {
    TestCollection c;
    c.WriteDataFile(4, 0, {MakeRecord(4, {"肉じゃが"}), MakeRecord(4, {"親子丼"})});
    Engine& e = c.Start(4);
    // The view starts in another mode with rows far down, so each value checked after the search
    // must have been set by it.
    e.view.viewMode = ViewMode::RecordMode;
    e.view.topRow = 50;
    e.view.selectedRow = 60;
    e.view.currentHit = 61;
    c.SetFoldedSlot(0, "肉じゃが");
    RecordingUi ui;
    ASSERT_TRUE(RunConditionSearch(e, ui));
    EXPECT_EQ(Hits(e.hits), (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_EQ(e.view.viewMode, ViewMode::ResultMode);
    EXPECT_EQ(e.view.topRow, 0);
    EXPECT_EQ(e.view.selectedRow, 1);
    EXPECT_EQ(e.view.currentHit, 1);
    EXPECT_FALSE(e.hits.listedNewestFirst);
    // With a single hit at index 0, the element after it holds NoRecord, the mark that ends the
    // list.
    EXPECT_EQ(e.hits.slotNumbers[1], NoRecord);
    for (char byte : e.conditions.bytes) ASSERT_EQ(byte, 0);
}

// Terms joined by a comma must all occur, in any order and any spelling that folds alike. Record b
// has only SF and d only ホラー, so neither is found at first. Hits are ordered by year: f 1990, a
// 1993, e 1996, and c, which has no year, comes last.
TEST(ConditionSearch, GenreWordsAndYearRangesOrderedByYear) {
    TestCollection c;
    const int genre = 2;
    c.WriteDataFile(0, 0, {
        MakeRecord(0, {"a", "", "ＳＦ・ホラー", "", "", "", "1993/04"}),
        MakeRecord(0, {"b", "", "sf", "", "", "", "1991"}),
        MakeRecord(0, {"c", "", "ﾎﾗｰ,SF", "", "", "", ""}),
        MakeRecord(0, {"d", "", "ホラー,アニメ", "", "", "", "1990"}),
        MakeRecord(0, {"e", "", "SF ﾎﾗｰ", "", "", "", "1996"}),
        MakeRecord(0, {"f", "", "ＳＦ,ホラー", "", "", "", "1990"}),
    });
    Engine& e = c.Start(0);
    // 映画 boxes ＳＦ (18) and ホラー (19) ticked.
    std::vector<bool> ticked(30);
    ticked[18] = ticked[19] = true;
    const std::string words = JoinTickedWords(GenreWords(0), ticked);
    // The comma is inserted after the two bytes of SF, which gives "SF,ﾎﾗ-".
    EXPECT_EQ(words, Sjis("SFﾎﾗ-").insert(2, ","));
    e.conditions.SetSlot(genre, words.c_str());
    RecordingUi ui;
    ASSERT_TRUE(RunConditionSearch(e, ui));
    EXPECT_EQ(Hits(e.hits), (std::vector<std::pair<int, int>>{{0, 5}, {0, 0}, {0, 4}, {0, 2}}));

    // The genre slot was cleared by the first search, so only the year range counts now and b and
    // d are found too. Records d and f share 1990 and keep their slot order; e with 1996 and c
    // without a year fall outside.
    c.SetFoldedSlot(6, "1990-1995");
    ASSERT_TRUE(RunConditionSearch(e, ui));
    EXPECT_EQ(Hits(e.hits), (std::vector<std::pair<int, int>>{{0, 3}, {0, 5}, {0, 1}, {0, 0}}));
}

TEST_P(ConditionSearchWays, TheMemoConditionLooksOnlyAtTheMemo) {
    TestCollection c;
    // Both records carry the word in a field line but only slot 1 gets it in its memo, so a memo
    // condition that also looked at fields would find slot 0 as well.
    c.WriteDataFile(5, 0, {MakeRecord(5, {"", "", "ロック"}), MakeRecord(5, {"", "", "ロック"})});
    c.WriteDataFile(5, 2);
    Engine& e = c.Start(5);
    if (WithIndex()) BuildAllIndexes(e, 5);
    RecordingUi ui;
    LoadMemoBlock(e.memo, 0);
    SaveMemo(e.memo, ui, {0, 1}, Sjis("ロック好き"), true);
    LoadMemoBlock(e.memo, 2);
    SaveMemo(e.memo, ui, {2, 7}, Sjis("ﾛｯｸ"), true);
    ASSERT_TRUE(ui.Messages().empty());
    e.memo.memoBlockFile = 0;

    c.SetFoldedSlot(3, "ロック");
    EXPECT_TRUE(ConditionSearchUsesIndex(e.collection, e.curCategory, e.conditions)) << "the memo needs no index file";
    ASSERT_TRUE(RunConditionSearch(e, ui));
    EXPECT_EQ(Hits(e.hits), (std::vector<std::pair<int, int>>{{0, 1}, {2, 7}}));

    // A condition on the last field line and one on the memo are independent.
    c.SetFoldedSlot(2, "ﾛｯｸ");
    // Set again because the first search cleared it. Slot 1 of file 0 is the only record with the
    // word in both places: slot 0 lacks the memo, and slot 7 of file 2 lacks the field.
    c.SetFoldedSlot(3, "ロック");
    EXPECT_EQ(ConditionSearchUsesIndex(e.collection, e.curCategory, e.conditions), WithIndex());
    ASSERT_TRUE(RunConditionSearch(e, ui));
    EXPECT_EQ(Hits(e.hits), (std::vector<std::pair<int, int>>{{0, 1}}));
}

// Full-width years and dates read differently from the data file (unfolded)
// and from the year's index file (folded).
TEST_P(ConditionSearchWays, YearKeysDifferBetweenTheTwoWays) {
    // Keys are 16 bits wide, so -5 becomes 65536 - 5 = 65531 and sorts last in both ways. In the
    // index way the digits of the date run together to 19951224, whose low 16 bits are 28280, so
    // it sorts behind 2000. In the data way the same date gives 1995, while the full-width year
    // gets 3000.
    TestCollection c;
    c.WriteDataFile(0, 0, {
        MakeRecord(0, {"x", "", "", "", "", "", "１９９５"}),
        MakeRecord(0, {"x", "", "", "", "", "", "1995.12.24"}),
        MakeRecord(0, {"x", "", "", "", "", "", "2000"}),
        MakeRecord(0, {"x", "", "", "", "", "", "-5"}),
    });
    Engine& e = c.Start(0);
    if (WithIndex()) BuildAllIndexes(e, 0);
    c.SetFoldedSlot(0, "x");
    RecordingUi ui;
    ASSERT_TRUE(RunConditionSearch(e, ui));
    const auto hits = Hits(e.hits);
    const std::vector<std::uint16_t> keys(e.hits.yearKeys.begin(), e.hits.yearKeys.begin() + 4);
    if (WithIndex()) {
        EXPECT_EQ(hits, (std::vector<std::pair<int, int>>{{0, 0}, {0, 2}, {0, 1}, {0, 3}}));
        EXPECT_EQ(keys, (std::vector<std::uint16_t>{1995, 2000, 28280, 65531}));
    } else {
        EXPECT_EQ(hits, (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {0, 0}, {0, 3}}));
        EXPECT_EQ(keys, (std::vector<std::uint16_t>{1995, 2000, 3000, 65531}));
    }
}

// Records of exactly 1000 bytes: slot 48 is the last record wholly inside the
// first window of 50000 bytes, slot 49 begins the next one.
std::string RecordOfSize(int category, const std::string& title, std::size_t size) {
    std::string record = MakeRecord(category, {title});
    const std::size_t endLine = record.size() - 5;  // "---\r\n"
    // The filling is a comment line of letters with its own CR LF, put before the end line. A
    // category 5 record titled "mark" has 15 bytes, so 1000 - 15 - 2 = 983 letters are added. The
    // wanted size must be at least two more than the record's own, or the unsigned subtraction
    // wraps round.
    record.insert(endLine, std::string(size - record.size() - 2, 'a') + "\r\n");
    return record;
}

TEST_P(ConditionSearchWays, FindsHitsOnBothSidesOfAWindowBorder) {
    TestCollection c;
    std::vector<std::string> records;
    for (int s = 0; s < 100; ++s) {
        // Slots 48 and 49 lie on the first border. The next window begins at 49 and again takes 49
        // records, so 97 and 98 lie on the second. Slots 0 and 99 cover both ends of the file.
        const bool marked = s == 48 || s == 49 || s == 97 || s == 98 || s == 99 || s == 0;
        records.push_back(RecordOfSize(5, marked ? "mark" : "other", 1000));
    }
    c.WriteDataFile(5, 0, records);
    // A second file with the same records shows that reading starts afresh at each file.
    c.WriteDataFile(5, 1, records);
    Engine& e = c.Start(5);
    if (WithIndex()) BuildAllIndexes(e, 5);
    c.SetFoldedSlot(0, "mark");
    RecordingUi ui;
    ASSERT_TRUE(RunConditionSearch(e, ui));
    const std::vector<std::pair<int, int>> expected = {{0, 0},  {0, 48}, {0, 49}, {0, 97}, {0, 98}, {0, 99},
                                                       {1, 0}, {1, 48}, {1, 49}, {1, 97}, {1, 98}, {1, 99}};
    EXPECT_EQ(Hits(e.hits), expected);
}

TEST(Searches, StopAddingHitsAtTheListsCapacity) {
    TestCollection c;
    c.WriteDataFile(5, 0);
    // The list gets its size here, from the one file present, and does not grow when the three
    // files below are added.
    Engine& e = c.Start(5);  // MaxRecords 100: room for 200 elements
    for (int f = 1; f < 4; ++f) c.WriteDataFile(5, f);  // added while the program runs
    for (bool wholeText : {false, true}) {
        SCOPED_TRACE(wholeText ? "whole text" : "condition");
        RecordingUi ui;
        c.SetFoldedSlot(0, "filler");
        e.conditions.SetFuzzyFlag(wholeText);  // folded record text
        ASSERT_TRUE(wholeText ? RunWholeTextSearch(e, ui) : RunConditionSearch(e, ui));
        // One of the 200 elements is kept for the NoRecord mark, so 199 hits fit although all 400
        // records match. File 0 supplies 100 of them and file 1 the other 99, which makes slot 98
        // of file 1 the last.
        EXPECT_EQ(e.hits.hitCount, 199);
        EXPECT_EQ(e.view.shownCount, 199);
        EXPECT_EQ(e.view.totalCount, 400) << "the pass goes on over every file";
        EXPECT_EQ(e.hits.slotNumbers[199], NoRecord);
        EXPECT_EQ(Hits(e.hits).back(), std::make_pair(1, 98));
    }
}

// An index file that does not hold one line for each record of its count
// line (cut short, or lengthened) is not trusted: its lines would stand for
// other records, or for none.
TEST(ConditionSearch, ShortOrDamagedIndexFilesSendTheSearchToTheDataFiles) {
    // An index file is a count line followed by one line per record. The complete case has three
    // ABC lines and 97 empty ones, matching its count of 100; 98 empty ones make 101 and spoil it.
    // The hits are the same in every case, so only the way taken tells the cases apart.
    TestCollection c;
    c.WriteDataFile(4, 0, {MakeRecord(4, {"abc"}), MakeRecord(4, {"abc"}), MakeRecord(4, {"abc"})});
    Engine& e = c.Start(4);
    const std::vector<std::pair<int, int>> allThree = {{0, 0}, {0, 1}, {0, 2}};
    const struct {
        const char* name;
        std::string bytes;
        bool throughIndex;
        std::vector<std::pair<int, int>> hits;
    } cases[] = {
        {"complete", "100\r\nABC\r\nABC\r\nABC\r\n" + std::string(97, '\n'), true, allThree},
        {"two record lines only", "100\r\nABC\r\nABC\r\n", false, allThree},
        {"count line only", "100\r\n", false, allThree},
        {"line without its end", "100\r\nABC", false, allThree},
        {"a line too many", "100\r\nABC\r\nABC\r\nABC\r\n" + std::string(98, '\n'), false, allThree},
        // No count line, or another count: stale, so the data files are read.
        {"empty file", "", false, allThree},
        {"binary garbage", std::string("\x00\xFF\x1A\x81\r\nABC", 10), false, allThree},
        {"built for another count", "200\r\nABC\r\n", false, allThree},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testing::WriteFileBytes(c.dir.File("COOKIDX1.KRN"), testCase.bytes);
        // The whole file vouched for as the builder would; the damaged ones
        // are judged by their contents.
        if (testCase.throughIndex) testing::VouchForIndexFiles(e.collection, 4);
        // Set in every round because each search clears it. It folds to ABC, the form the index
        // lines hold.
        c.SetFoldedSlot(0, "abc");
        ASSERT_EQ(ConditionSearchUsesIndex(e.collection, e.curCategory, e.conditions), testCase.throughIndex);
        RecordingUi ui;
        ASSERT_TRUE(RunConditionSearch(e, ui));
        EXPECT_EQ(Hits(e.hits), testCase.hits);
        EXPECT_EQ(e.view.totalCount, 100);
    }
}

// A random condition set drawn from the records themselves: prefixes and
// inner pieces of folded field lines, sometimes two terms, sometimes a year
// range.
class ConditionDrawer {
public:
    ConditionDrawer(const generator::GeneratorOptions& options, int category, std::uint32_t seed)
        : category_(category), random_(seed) {
        // The records are generated again from the options the collection was made with, so the
        // patterns are pieces of text that is really on disk.
        for (int f : options.files[category])
            for (const std::string& record : generator::GenerateRecords(options, category, f))
                records_.push_back(record);
    }

    void Draw(SearchConditions& conditions) {
        conditions.Clear();
        const CategoryInfo& info = Categories[category_];
        const int count = 1 + Below(3);
        for (int i = 0; i < count; ++i) {
            // The same slot can be drawn twice; the later pattern then replaces the earlier one.
            const int slot = Below(info.fieldCount);
            if (slot == info.yearField && Chance(2)) {
                // The low year is 1950 to 1989 and the high year at most 14 later. One range in
                // four is left open at the end, such as "1970-".
                const int low = 1950 + Below(40);
                const std::string range = std::to_string(low) + "-" + (Chance(4) ? "" : std::to_string(low + Below(15)));
                conditions.SetSlot(slot, range.c_str());
                continue;
            }
            std::string pattern = Piece(slot);
            // One pattern in four gets a second term, taken from another random record, so both
            // terms need not occur together anywhere.
            if (Chance(4)) pattern += "," + Piece(slot);
            if (!pattern.empty() && pattern != ",") conditions.SetSlot(slot, pattern.c_str());
        }
        // A search without a pattern would only show a message and return false, which would fail
        // the test.
        if (!HasAny(conditions)) conditions.SetSlot(0, Piece(0).c_str());
    }

private:
    static bool HasAny(const SearchConditions& conditions) {
        for (int k = 0; k < ConditionSlots; ++k)
            if (conditions.HasPattern(k)) return true;
        return false;
    }
    // The output of mt19937 is fixed by the standard, while the library's distributions are not,
    // so plain remainders draw the same conditions for a seed everywhere. The bound n must be
    // above zero.
    int Below(int n) { return static_cast<int>(random_() % static_cast<std::uint32_t>(n)); }
    bool Chance(int oneIn) { return Below(oneIn) == 0; }

    // One to three whole characters of the folded field line of a random record.
    std::string Piece(int slot) {
        const std::string& record = records_[static_cast<std::size_t>(Below(static_cast<int>(records_.size())))];
        ExtractedLine line;
        char folded[ExtractedLineMax + 1];
        ExtractLine(line, record, slot);
        FoldText(folded, line.data());
        std::vector<std::size_t> starts;
        const std::string_view text(folded);
        // Collects where each character begins, so that a piece never starts or ends inside a
        // two-byte character.
        for (std::size_t i = 0; i < text.size();) {
            starts.push_back(i);
            i += Cp932CharacterSize(text, i);
        }
        // An empty line has no piece to give, so a fixed term takes its place and the slot still
        // gets a pattern.
        if (starts.empty()) return "zz";
        // The end of the text is added as a last border. "ABC" gives 0, 1, 2, 3; if the piece
        // starts at the third character, the end is held to border 3 and the piece is "C" whatever
        // length was drawn.
        starts.push_back(std::strlen(folded));
        const std::size_t first = static_cast<std::size_t>(Below(static_cast<int>(starts.size() - 1)));
        const std::size_t last = std::min(starts.size() - 1, first + 1 + static_cast<std::size_t>(Below(3)));
        std::string piece(folded + starts[first], folded + starts[last]);
        // A comma alone would be read as the separator between terms and leave no term.
        return piece == "," ? "zz" : piece;
    }

    int category_;
    std::mt19937 random_;
    std::vector<std::string> records_;
};

TEST(ConditionSearch, IndexWayAndDataWayGiveTheSameHits) {
    generator::GeneratorOptions options;
    options.seed = 77;
    // The comparison below includes the order of hits, and full-width years or dates get different
    // sort keys in the two ways, so the years must be plain.
    options.years = generator::YearStyle::Plain;
    options.recordBytes = 700;  // data files of several record windows
    // File number 1 is missing, so both ways also have to step over a gap.
    for (auto& files : options.files) files = {0, 2, 3};
    testing::TempDir plain;
    testing::TempDir indexed;
    std::string error;
    ASSERT_TRUE(generator::GenerateCollection(plain.path(), options, error)) << error;
    // Both folders are generated from the same options and seed; the index files built later are
    // the only intended difference.
    ASSERT_TRUE(generator::GenerateCollection(indexed.path(), options, error)) << error;

    for (int category = 0; category < CategoryTotal; ++category) {
        SCOPED_TRACE(Categories[category].prefix);
        Engine byData;
        Engine byIndex;
        StartEngine(byData, plain.path());
        StartEngine(byIndex, indexed.path());
        for (Engine* e : {&byData, &byIndex}) {
            e->curCategory = category;
            LoadMemoMap(e->memo, e->collection, category);
        }
        BuildAllIndexes(byIndex, category);

        ConditionDrawer drawer(options, category, 1000U + static_cast<std::uint32_t>(category));
        int searchesWithHits = 0;
        for (int round = 0; round < 60; ++round) {
            SearchConditions conditions;
            drawer.Draw(conditions);
            // Each engine gets its own copy, because a search clears the slots of the engine it
            // runs on.
            byData.conditions = conditions;
            byIndex.conditions = conditions;
            // Makes sure that the two engines really take different ways; otherwise a search would
            // be compared with itself.
            ASSERT_FALSE(ConditionSearchUsesIndex(byData.collection, byData.curCategory, byData.conditions));
            ASSERT_TRUE(ConditionSearchUsesIndex(byIndex.collection, byIndex.curCategory, byIndex.conditions));
            RecordingUi ui;
            ASSERT_TRUE(RunConditionSearch(byData, ui));
            ASSERT_TRUE(RunConditionSearch(byIndex, ui));
            ASSERT_EQ(Hits(byData.hits), Hits(byIndex.hits)) << "round " << round;
            if (byData.hits.hitCount > 0) ++searchesWithHits;
        }
        // Two empty lists also compare equal, so the test means something only if more than 20 of
        // the 60 rounds find a record.
        EXPECT_GT(searchesWithHits, 20) << "the drawn conditions must find something";
    }
}

}  // namespace
}  // namespace karuno
