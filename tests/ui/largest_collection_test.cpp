// The program on the largest collection (scripts/largest-collection.sh
// makes it; KARUNO_LARGEST_COLLECTION names its folder, else the test is
// skipped): start-up, both browse orders, paging the list, both searches,
// stepping through thousands of records, with the peak memory printed.
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <iostream>

#include "resources/resource_ids.h"
#include "search/searches.h"
#include "tests/ui/program_fixture.h"
#include "ui/win_main.h"

namespace karuno::testing {
namespace {

using namespace platform;

long PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

class LargestCollectionTest : public ProgramTest {};

TEST_F(LargestCollectionTest, EveryCategoryBrowsedSearchedAndSteppedThrough) {
    const char* folder = std::getenv("KARUNO_LARGEST_COLLECTION");
    if (folder == nullptr) GTEST_SKIP() << "KARUNO_LARGEST_COLLECTION names no collection";
    std::string dataDir = folder;
    if (!dataDir.ends_with('/')) dataDir += '/';
    const auto begun = std::chrono::steady_clock::now();
    app = std::make_unique<ui::Application>();
    ASSERT_TRUE(ui::StartProgram(*app, dataDir, SW_SHOWNORMAL));
    ResizeClient(800, 600);
    const long atStart = PeakMegabytes();
    int stepped = 0;
    for (int category = 0; category < CategoryTotal; ++category) {
        SCOPED_TRACE(category);
        OpenCategory(category);
        ASSERT_EQ(View().shownCount, 10000);
        for (int order : {resources::CmdOldestFirst, resources::CmdNewestFirst}) {
            Command(order);
            Settle();
            for (int page = 0; page < 20; ++page) Key(VK_NEXT);
            Key(VK_END);
            Settle();
        }
        // Stepping through 500 records from the first.
        OpenHit(1);
        for (int step = 0; step < 499; ++step) Command(resources::CmdNext);
        Settle();
        EXPECT_EQ(View().currentHit, 500);
        stepped += 500;
        Command(resources::CmdBack);
        // Both searches, straight through the engine, and the list of hits.
        app->engine.conditions.Clear();
        app->engine.conditions.SetSlot(0, "\x94\xD4\x8D\x86" "07");  // 番号07
        ASSERT_TRUE(RunConditionSearch(app->engine, *app));
        EXPECT_EQ(View().shownCount, 100);
        Settle();
        app->engine.conditions.Clear();
        app->engine.conditions.SetSlot(0, "\x94\xD4\x8D\x86" "9999");
        ASSERT_TRUE(RunWholeTextSearch(app->engine, *app));
        EXPECT_EQ(View().shownCount, 1);
        Settle();
        Command(resources::CmdBack);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    std::cout << "[ largest  ] " << stepped << " records stepped through in " << seconds << " s; peak memory "
              << atStart << " MB after start-up, " << PeakMegabytes() << " MB at the end\n";
    EXPECT_LT(PeakMegabytes() - atStart, 100) << "memory must not grow with the collection";
}

}  // namespace
}  // namespace karuno::testing
