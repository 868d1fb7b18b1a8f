// The index way of the condition search against the data way on records
// whose bytes a text stream would misread, and the way chosen when index
// files cannot be trusted.
#include <gtest/gtest.h>

#include "search/searches.h"
#include "tests/search/collection_fixture.h"

namespace karuno {
namespace {

using testing::Hits;
using testing::RecordingUi;
using testing::TestCollection;

// A raw record of 料理 (three field lines): the bytes given, unconverted.
std::string RawCookRecord(const std::string& name, const std::string& kind) {
    return name + "\r\n" + kind + "\r\n\r\n---\r\n";
}

// Runs the same conditions once through the data files and once through the
// index files of the same collection.
std::pair<std::vector<std::pair<int, int>>, std::vector<std::pair<int, int>>> BothWays(
    TestCollection& c, const std::vector<std::pair<int, std::string>>& slots) {
    std::vector<std::pair<int, int>> byData;
    std::vector<std::pair<int, int>> byIndex;
    for (bool index : {false, true}) {
        Engine& e = c.engine;
        e.conditions.Clear();
        for (const auto& [slot, pattern] : slots) e.conditions.SetSlot(slot, pattern.c_str());
        EXPECT_EQ(ConditionSearchUsesIndex(e), index);
        RecordingUi ui;
        EXPECT_TRUE(RunConditionSearch(e, ui));
        (index ? byIndex : byData) = Hits(e.hits);
        if (!index) testing::BuildAllIndexes(e, 4);
    }
    return {byData, byIndex};
}

TEST(IndexWay, ReadsOneLineForEveryRecordWhateverItsBytes) {
    // Names T0..T99; some carry bytes that a text stream would take for the
    // end of the file or that would join two lines.
    std::vector<std::string> records;
    for (int s = 0; s < 100; ++s) {
        std::string name = "T" + std::to_string(s);
        if (s == 10) name += "\x1A" "Z";      // end-of-file mark of text streams
        if (s == 20) name += "\x81";          // a lone lead byte before CR LF
        if (s == 30) name += "\x81\nQ";       // a lead byte before a bare LF
        if (s == 40) name += std::string("\0W", 2);  // NUL: the line ends there
        records.push_back(RawCookRecord(name, s == 50 ? std::string("\x9F") : "kind" + std::to_string(s % 3)));
    }
    TestCollection c;
    c.WriteDataFile(4, 0, records);
    c.WriteDataFile(4, 1, records);
    c.Start(4);

    const struct {
        std::vector<std::pair<int, std::string>> slots;
        std::vector<std::pair<int, int>> mustFind;
    } cases[] = {
        {{{0, "T5"}}, {{0, 5}, {0, 50}, {0, 59}, {1, 59}}},
        {{{0, "T2"}}, {{0, 20}, {0, 21}, {1, 29}}},
        {{{0, "Z"}}, {{0, 10}, {1, 10}}},
        {{{0, "Q"}}, {{0, 30}, {1, 30}}},
        {{{0, "T9"}, {1, "KIND"}}, {{0, 9}, {1, 99}}},
        {{{1, "KIND2"}}, {{0, 2}, {1, 98}}},
        {{{0, "T"}}, {{0, 0}, {1, 99}}},
        {{{0, "W"}}, {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.slots[0].second);
        std::remove(c.dir.File("COOKIDX1.KRN").c_str());
        std::remove(c.dir.File("COOKIDX2.KRN").c_str());
        std::remove(c.dir.File("COOKIDX3.KRN").c_str());
        const auto [byData, byIndex] = BothWays(c, testCase.slots);
        EXPECT_EQ(byIndex, byData);
        for (const auto& hit : testCase.mustFind) {
            EXPECT_NE(std::find(byData.begin(), byData.end(), hit), byData.end())
                << hit.first << "/" << hit.second;
        }
        if (testCase.mustFind.empty()) {
            EXPECT_TRUE(byData.empty());
        }
    }
}

}  // namespace
}  // namespace karuno
