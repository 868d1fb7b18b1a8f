/*
 * Checks the choice of index files from the boxes to the build: the boxes and their ids, the plan
 * made from ticked boxes, the ticks read back from the files present, and the question asked
 * before a category with stale files opens. Boxes, ticks and plan are tied together by category
 * and field number.
 */
#include "indexing/index_selection.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/collection/collection_fixtures.h"
#include "tests/search/collection_fixture.h"
#include "tests/support/sjis.h"

namespace karuno {
namespace {

using testing::RecordingUi;
using testing::Sjis;
using testing::TestCollection;
using testing::WriteFileBytes;

// The position of a box, which is also its place in IndexTicks. Callers cast the result to an
// unsigned index, so they must pass an id that has a box; -1 would land far outside.
int BoxIndex(int id) {
    const auto boxes = IndexBoxes();
    for (std::size_t i = 0; i < boxes.size(); ++i)
        if (boxes[i].id == id) return static_cast<int>(i);
    return -1;
}

TEST(IndexBoxes, FollowTheFieldNumbersOfEachCategory) {
    const int firstIds[CategoryTotal] = {101, 115, 121, 132, 150, 160};
    std::set<int> ids;
    for (const IndexBox& box : IndexBoxes()) {
        SCOPED_TRACE(box.id);
        // The ids of a category run with its field numbers, and a field without a box leaves a
        // gap: 132 + 5 - 1 = 136 is unused, yet field 6 still has 137.
        EXPECT_EQ(box.id, firstIds[box.category] + box.fieldNumber - 1);
        EXPECT_GE(box.fieldNumber, 1);
        EXPECT_LE(box.fieldNumber, Categories[box.category].fieldCount) << "the memo has no box";
        ids.insert(box.id);
    }
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(IndexBoxTotal));
    EXPECT_EQ(ids.count(136), 0U) << "探訪 has no box for field number 5";
    const IndexBox& staff = IndexBoxes()[static_cast<std::size_t>(BoxIndex(106))];
    EXPECT_EQ(std::string(staff.caption), Sjis("ｽﾀｯﾌ"));
}

TEST(IndexPlan, FromTheTickedBoxesWithTheYearField) {
    // Plan bytes are 14 * category + field number - 1, in ascending order as the loop collects
    // them. Box 129 is field 9 of category 2, byte 28 + 8; its year field adds 28 + 6 though its
    // box is not ticked.
    const struct {
        const char* name;
        std::vector<int> tickedIds;
        std::vector<int> planBytes;
    } cases[] = {
        {"nothing ticked", {}, {}},
        {"only the ID of 映画", {113}, {6, 12}},
        {"年 unticked, others ticked", {101, 102}, {0, 1, 6}},
        {"音楽 and 書籍", {115, 129}, {14, 17, 28 + 6, 28 + 8}},
        {"no year field in 探訪 and 雑学", {137, 162}, {42 + 5, 70 + 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IndexTicks ticks{};
        for (int id : c.tickedIds) ticks[static_cast<std::size_t>(BoxIndex(id))] = true;
        const IndexPlan plan = IndexPlanFromTicks(ticks);
        std::vector<int> set;
        for (std::size_t i = 0; i < plan.size(); ++i)
            if (plan[i] != 0) set.push_back(static_cast<int>(i));
        EXPECT_EQ(set, c.planBytes);
    }
}

TEST(IndexTicks, ComeFromTheIndexFilesPresent) {
    TestCollection c;
    // Letter case does not matter: tambidx6.krn ticks 132 + 6 - 1 = 137.
    for (const char* name : {"EIGAIDX7.KRN", "tambidx6.krn", "ZATUIDX4.KRN", "TAMBIDX5.KRN"})
        WriteFileBytes(c.dir.File(name), "0\r\n");
    Engine& e = c.Start(0);
    const IndexTicks ticks = TicksFromIndexFiles(e.collection);
    std::vector<int> ticked;
    for (int i = 0; i < IndexBoxTotal; ++i)
        if (ticks[i]) ticked.push_back(IndexBoxes()[i].id);
    EXPECT_EQ(ticked, (std::vector<int>{107, 137})) << "memo and 探訪's field 5 have no box";
}

TEST(RefreshQuestion, AskedOnlyForStaleIndexFiles) {
    TestCollection c;
    c.WriteDataFile(1, 0);
    Engine& e = c.Start(1);
    {
        RecordingUi ui;
        EXPECT_EQ(DecideRefresh(e.collection, 1, ui), RefreshDecision::OpenCategory);
        EXPECT_TRUE(ui.calls.empty()) << "no index files: no question";
    }
    WriteFileBytes(c.dir.File("MUS_IDX2.KRN"), "100\r\n" + std::string(100, '\n'));
    testing::VouchForIndexFiles(e.collection, 1);
    {
        RecordingUi ui;
        EXPECT_EQ(DecideRefresh(e.collection, 1, ui), RefreshDecision::OpenCategory);
        EXPECT_TRUE(ui.calls.empty());
    }
    WriteFileBytes(c.dir.File("MUS_IDX2.KRN"), "0\r\n");
    // The file is not written again between the rounds, so the question in the second one also
    // shows that a Yes only returns a decision and rebuilds nothing.
    for (MessageAnswer answer : {MessageAnswer::Yes, MessageAnswer::No}) {
        RecordingUi ui;
        ui.answers.push_back(answer);
        EXPECT_EQ(DecideRefresh(e.collection, 1, ui),
                  answer == MessageAnswer::Yes ? RefreshDecision::RefreshThenOpen : RefreshDecision::StayOnTitle);
        ASSERT_EQ(ui.calls.size(), 1U);
        EXPECT_EQ(ui.calls[0].text, Sjis("インデックスを更新しますか？"));
        EXPECT_EQ(ui.calls[0].caption, Sjis("音　楽"));
        EXPECT_EQ(ui.calls[0].icon, MessageIcon::Question);
        EXPECT_EQ(ui.calls[0].buttons, MessageButtons::YesNo);
        EXPECT_EQ(ui.calls[0].owner, MessageOwner::MainWindow);
    }
}

}  // namespace
}  // namespace karuno
