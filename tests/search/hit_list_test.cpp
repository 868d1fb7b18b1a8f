/*
 * Checks how the hit list is filled, ordered and ended, first on bare lists and then through the
 * browse commands of a started engine. A hit is spread over parallel arrays for file number, slot
 * number and year key, with hitCount as the length and NoRecord in slotNumbers as the end mark.
 * Searches place hits by year key or append them, while browsing rewrites the list from the data
 * files present. The last test holds placing a file's hits in one batch to the result of placing
 * them singly.
 */
#include "search/hit_list.h"

#include <gtest/gtest.h>

#include <random>

#include "browse/browse_list.h"
#include "browse/searches.h"
#include "tests/search/collection_fixture.h"

namespace karuno {
namespace {

using testing::Hits;
using testing::TestCollection;

// Takes only the first hitCount keys, because the array is allocated to full capacity and what
// lies past the hits is no part of the result.
std::vector<std::uint16_t> Keys(const HitList& hits) {
    return {hits.yearKeys.begin(), hits.yearKeys.begin() + hits.hitCount};
}

TEST(InsertByYear, OrdersByKeyAndKeepsTheOrderFoundForEqualKeys) {
    struct Case {
        const char* name;
        std::vector<std::uint16_t> inserted;
        std::vector<std::uint16_t> expectedKeys;
        std::vector<int> expectedSlots;  // slot = position of insertion
    };
    // Keys below 1000 are stored as 3000. In the second case 0 becomes 3000, 2001 goes before it,
    // 999 becomes a second 3000 behind the first, and 1000 goes to the front, which gives slots 3,
    // 1, 0, 2.
    const Case cases[] = {
        {"equal keys stay in order", {1995, 1990, 1995}, {1990, 1995, 1995}, {1, 0, 2}},
        {"no year goes after real years", {0, 2001, 999, 1000}, {1000, 2001, 3000, 3000}, {3, 1, 0, 2}},
        {"3000 itself ties with no year", {999, 3000}, {3000, 3000}, {0, 1}},
        {"65535 goes last", {65535, 3001, 1996}, {1996, 3001, 65535}, {2, 1, 0}},
        {"two 65535 in order", {65535, 65535, 1}, {3000, 65535, 65535}, {2, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HitList hits;
        AllocateHitList(hits, 100);
        ClearHitList(hits);
        // The slot is the insertion index, so the slots read back show whether hits with equal
        // keys kept their order.
        for (std::size_t i = 0; i < c.inserted.size(); ++i)
            ASSERT_TRUE(InsertByYear(hits, 7, static_cast<int>(i), c.inserted[i]));
        EXPECT_EQ(Keys(hits), c.expectedKeys);
        EXPECT_EQ(testing::HitSlots(hits), c.expectedSlots);
        EXPECT_EQ(hits.slotNumbers[hits.hitCount], NoRecord) << "end mark after the last hit";
    }
}

TEST(HitList, ClearMarksTheEndUpToMaxRecords) {
    HitList hits;
    AllocateHitList(hits, 300);
    EXPECT_EQ(HitCapacity(hits), 400U);
    // Fills every element with a value that is not the end mark, so that the elements ClearHitList
    // wrote can be told from those it left alone.
    std::fill(hits.slotNumbers.begin(), hits.slotNumbers.end(), 5);
    AppendHit(hits, 1, 1);
    ClearHitList(hits);
    EXPECT_EQ(hits.hitCount, 0);
    for (int i = 0; i <= 300; ++i) ASSERT_EQ(hits.slotNumbers[i], NoRecord) << i;
    EXPECT_EQ(hits.slotNumbers[301], 5) << "beyond MaxRecords nothing is written";
}

TEST(HitList, StopsAddingAtCapacityAndStaysConsistent) {
    for (bool byYear : {false, true}) {
        SCOPED_TRACE(byYear ? "InsertByYear" : "AppendHit");
        HitList hits;
        AllocateHitList(hits, 100);
        ClearHitList(hits);
        int added = 0;
        for (int i = 0; i < 500; ++i) {
            // The keys fall from 2000 to 1501, so each insertion by year goes to the front and
            // moves all earlier hits, the hardest case for a list about to fill up.
            const bool ok = byYear ? InsertByYear(hits, i / 100, i % 100, static_cast<std::uint16_t>(2000 - i))
                                   : AppendHit(hits, i / 100, i % 100);
            if (ok) ++added;
        }
        // 100 records give arrays of 200 elements, and one stays reserved for the end mark, which
        // leaves room for 199 hits.
        EXPECT_EQ(added, 199);
        EXPECT_EQ(hits.hitCount, 199);
        EXPECT_EQ(hits.fileNumbers.size(), 200U) << "the arrays never grow";
        EXPECT_EQ(hits.slotNumbers[199], NoRecord);
        for (int i = 0; i < hits.hitCount; ++i) ASSERT_LT(hits.slotNumbers[i], NoRecord) << i;
    }
}

TEST(BrowseOrders, ListFilesZeroOneAndFiveInEitherOrder) {
    TestCollection c;
    // Files 2 to 4 do not exist, so newest first must step from slot 0 of file 5 straight to slot
    // 99 of file 1, at index 100.
    for (int f : {0, 1, 5}) c.WriteDataFile(0, f);
    Engine& e = c.Start(0);
    e.view.topRow = 4;
    e.view.selectedRow = 7;

    BrowseNewestFirst(e);
    const auto newest = Hits(e.hits);
    ASSERT_EQ(newest.size(), 300U);
    EXPECT_EQ(newest.front(), std::make_pair(5, 99));
    EXPECT_EQ(newest[100], std::make_pair(1, 99));
    EXPECT_EQ(newest.back(), std::make_pair(0, 0));
    EXPECT_EQ(e.view.shownCount, 300);
    EXPECT_EQ(e.view.totalCount, 300);
    EXPECT_EQ(e.view.currentHit, 1);
    EXPECT_TRUE(e.hits.listedNewestFirst);
    EXPECT_EQ(e.view.topRow, 4);
    EXPECT_EQ(e.view.selectedRow, 7);

    BrowseOldestFirst(e);
    auto oldest = Hits(e.hits);
    std::reverse(oldest.begin(), oldest.end());
    EXPECT_EQ(oldest, newest);
    EXPECT_FALSE(e.hits.listedNewestFirst);
    EXPECT_EQ(e.hits.slotNumbers[300], NoRecord);
}

TEST(BrowseOrders, CategoryWithoutDataFilesIsEmpty) {
    TestCollection c;
    // Only category 1 gets a file while category 0 is browsed, so records of another category must
    // not show up.
    c.WriteDataFile(1, 0);
    Engine& e = c.Start(0);
    BrowseNewestFirst(e);
    EXPECT_EQ(e.hits.hitCount, 0);
    EXPECT_EQ(e.hits.slotNumbers[0], NoRecord);
    EXPECT_EQ(e.view.shownCount, 0);
}

TEST(BrowseOrders, KeepTheCountsOfStartUpWhenFilesComeAndGo) {
    TestCollection c;
    c.WriteDataFile(0, 0);
    c.WriteDataFile(0, 1);
    c.WriteDataFile(1, 0);
    c.WriteDataFile(1, 1);
    c.WriteDataFile(1, 2);
    Engine& e = c.Start(0);  // MaxRecords 300, EIGA 200

    // Files added since start-up: the list keeps its length and its end mark.
    for (int f = 2; f < 9; ++f) c.WriteDataFile(0, f);
    RereadListing(e.collection);  // as each command of the program does
    BrowseNewestFirst(e);
    // Nine files now hold 900 records, but the count of 200 from start-up still limits the list:
    // it starts at file 8 and ends within file 7.
    EXPECT_EQ(e.hits.hitCount, 200);
    EXPECT_EQ(Hits(e.hits).front(), std::make_pair(8, 99));
    for (int i = 200; i <= 300; ++i) ASSERT_EQ(e.hits.slotNumbers[i], NoRecord) << i;

    // A counted file removed: the elements past the listed ones hold the end mark.
    for (int f = 1; f < 9; ++f) std::remove(c.dir.File("EIGA000" + std::to_string(f) + ".KRN").c_str());
    RereadListing(e.collection);
    BrowseOldestFirst(e);
    // Only file 0 is left, so 100 records are listed while hitCount stays 200. Code that walks the
    // list must therefore stop at the end mark and not rely on hitCount alone.
    EXPECT_EQ(e.hits.hitCount, 200);
    EXPECT_EQ(e.hits.slotNumbers[99], 99);
    EXPECT_EQ(e.hits.slotNumbers[100], NoRecord);
    EXPECT_EQ(e.hits.slotNumbers[199], NoRecord);

    // A count past what the list holds (the scan counted a file that a
    // failed read then left unlisted): the length stays inside the list,
    // and the end mark follows the last record listed.
    e.collection.recordCounts[0] = 1000;
    BrowseOldestFirst(e);
    // The length must be strictly below the capacity, since slotNumbers[hitCount] is itself read
    // as the end mark.
    EXPECT_LT(e.hits.hitCount, HitCapacity(e.hits));
    EXPECT_EQ(e.hits.slotNumbers[100], NoRecord);
    EXPECT_EQ(e.hits.slotNumbers[e.hits.hitCount], NoRecord);
}

TEST(ListCommands, ToggleWorksInTheListOnly) {
    TestCollection c;
    for (int f : {0, 1}) c.WriteDataFile(4, f);
    Engine& e = c.Start(4);
    e.hits.listedNewestFirst = false;  // as after a search
    e.view.selectedRow = 3;

    ASSERT_TRUE(ToggleListOrder(e));
    EXPECT_EQ(Hits(e.hits).front(), std::make_pair(1, 99)) << "after a search the toggle lists newest first";
    EXPECT_EQ(e.view.selectedRow, 3);
    ASSERT_TRUE(ToggleListOrder(e));
    EXPECT_EQ(Hits(e.hits).front(), std::make_pair(0, 0));

    e.view.viewMode = ViewMode::RecordMode;
    // Outside the list the toggle returns false and leaves the hits as they were, whereas
    // ListNewestFirst and ListOldestFirst switch back to ResultMode themselves.
    EXPECT_FALSE(ToggleListOrder(e));
    EXPECT_EQ(Hits(e.hits).front(), std::make_pair(0, 0));
    ListNewestFirst(e);
    EXPECT_EQ(e.view.viewMode, ViewMode::ResultMode);
    EXPECT_EQ(Hits(e.hits).front(), std::make_pair(1, 99));
    e.view.viewMode = ViewMode::RecordMode;
    ListOldestFirst(e);
    EXPECT_EQ(e.view.viewMode, ViewMode::ResultMode);
    EXPECT_EQ(Hits(e.hits).front(), std::make_pair(0, 0));
}

// A data file's hits placed at once stand where placing them one by one
// would put them: the same three arrays, end mark and count, also when the
// list fills up in the middle of a file, for keys below 1000 and equal keys.
TEST(HitList, AFilesHitsAtOnceStandAsInsertedOneByOne) {
    std::mt19937 random(20261220);
    std::uniform_int_distribution<int> keyPick(0, 12);
    // Twelve batches of 0 to 30 hits average 180 in all, close to the limit of 199, so some rounds
    // fill the list partway through a batch and others never do.
    std::uniform_int_distribution<int> batchSize(0, 30);
    for (int round = 0; round < 200; ++round) {
        HitList oneByOne;
        HitList atOnce;
        AllocateHitList(oneByOne, 100);
        AllocateHitList(atOnce, 100);
        for (int f = 0; f < 12; ++f) {
            std::vector<FoundRecord> found;
            for (int s = 0, n = batchSize(random); s < n; ++s) {
                // Picks 0 to 2 give the keys 0, 400 and 800, and 3 to 12 give 1993 to 2002; so few
                // values make ties frequent within a file and between files.
                const int k = keyPick(random);
                // Keys below 1000 (sorting as no year), equal keys and years.
                const auto key = static_cast<std::uint16_t>(k < 3 ? k * 400 : 1990 + k);
                // The batch carries the raw key, so AddFileHitsForCategory has to arrive at the
                // same stored key as InsertByYear, 3000 for 400 for example.
                found.push_back({f, s, key});
                // The result is ignored on purpose: once the list is full a refusal is expected,
                // and the batch must drop the same hits.
                InsertByYear(oneByOne, f, s, key);
            }
            AddFileHitsForCategory(atOnce, 0, found);
            ASSERT_EQ(atOnce.hitCount, oneByOne.hitCount) << round << " " << f;
            // Whole arrays are compared, not just the first hitCount elements, so a difference
            // left behind the end mark fails too.
            ASSERT_EQ(atOnce.fileNumbers, oneByOne.fileNumbers) << round << " " << f;
            ASSERT_EQ(atOnce.slotNumbers, oneByOne.slotNumbers) << round << " " << f;
            ASSERT_EQ(atOnce.yearKeys, oneByOne.yearKeys) << round << " " << f;
        }
    }
}

}  // namespace
}  // namespace karuno
