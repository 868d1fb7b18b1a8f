// The whole walk through a collection (both browse orders, both searches,
// every index file, the record view) on data files whose records are as
// long as the record window allows, in every category. The full-size run,
// 100 such data files per category, is scripts/largest-collection.sh.
#include <string>

#include "tests/ui/collection_tour.h"
#include "tests/ui/program_fixture.h"

namespace karuno::testing {
namespace {

class LargeRecordsTest : public ProgramTest {};

TEST_F(LargeRecordsTest, EveryCommandCopesWithRecordsNearTheWindowSize) {
    generator::GeneratorOptions options;
    options.seed = 49;
    options.files.fill({0, 2});
    options.recordBytes = 1000;
    options.recordBytesMost = generator::MaxRecordBytes;
    Start(options);
    const TourReport report = TourCollection(*app, TourOptions{});
    for (const std::string& fault : report.faults) ADD_FAILURE() << fault;
    ASSERT_EQ(report.stages.size(), 8u);
    EXPECT_EQ(report.stages.front().detail, "200 200 200 200 200 200 records");
    // The two ways of the condition search found something to compare.
    EXPECT_NE(report.stages[2].detail, "0 0 0 0 0 0 hits");
    EXPECT_EQ(report.stages.back().detail.substr(0, 9), "300 steps");
}

}  // namespace
}  // namespace karuno::testing
