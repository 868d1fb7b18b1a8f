// Collections in a bad state at start-up: the program starts, opens every
// category and shows what it can, never crashing or hanging on a file that
// is missing, empty, of the wrong kind or unreadable.
#include <filesystem>
#include <functional>
#include <string>

#include "collection/collection_files.h"
#include "resources/resource_ids.h"
#include "tests/ui/program_fixture.h"

namespace karuno::testing {
namespace {

using namespace platform;

class BadCollectionTest : public ProgramTest, public ::testing::WithParamInterface<int> {
protected:
    void TearDown() override {
        SetMessageBoxHandler({});
        ProgramTest::TearDown();
    }
};

struct BadCollection {
    const char* name;
    std::function<void(const TempDir& dir)> prepare;  // files put there before the data files
    std::array<std::vector<int>, CategoryTotal> dataFiles;
    std::array<int, CategoryTotal> records;  // what each category lists
};

std::vector<BadCollection> BadCollections() {
    const std::string memoMap(1000, '\xFF');
    return {
        {"no data files", [](const TempDir&) {}, {}, {}},
        {"only memo and index files",
         [memoMap](const TempDir& dir) {
             WriteFileBytes(dir.File("EIGAMEMO.KRN"), memoMap + std::string(6000, 'm'));
             WriteFileBytes(dir.File("ZATUIDX1.KRN"), "300\r\nA\r\n");
             WriteFileBytes(dir.File("COOKIDX2.KRN"), "0\r\n");
         },
         {},
         {}},
        {"an empty data file", [](const TempDir& dir) { WriteFileBytes(dir.File("EIGA0001.KRN"), ""); },
         {{{0}, {}, {}, {}, {}, {}}},
         {200, 0, 0, 0, 0, 0}},
        {"a directory named as a data file",
         [](const TempDir& dir) { std::filesystem::create_directories(dir.File("MUS_0004.KRN") + "/inside"); },
         {{{}, {0}, {}, {}, {}, {}}},
         {0, 100, 0, 0, 0, 0}},
        {"a data file that cannot be opened",
         [](const TempDir& dir) { std::filesystem::create_symlink(dir.File("gone"), dir.File("BOOK0007.KRN")); },
         {{{}, {}, {2}, {}, {}, {}}},
         {0, 0, 100, 0, 0, 0}},
        {"lower-case names",
         [](const TempDir& dir) {
             std::filesystem::rename(dir.File("TAMB0000.KRN"), dir.File("tamb0000.krn"));
             std::filesystem::rename(dir.File("COOK0003.KRN"), dir.File("Cook0003.Krn"));
         },
         {{{}, {}, {}, {0}, {3}, {}}},
         {0, 0, 0, 100, 100, 0}},
    };
}

TEST_P(BadCollectionTest, TheProgramStartsAndShowsWhatItCan) {
    const BadCollection testCase = BadCollections()[static_cast<std::size_t>(GetParam())];
    SCOPED_TRACE(testCase.name);
    {
        generator::GeneratorOptions options;
        options.files = testCase.dataFiles;
        // Renames need the generated files; everything else is there first.
        const bool renames = std::string(testCase.name) == "lower-case names";
        if (!renames) testCase.prepare(dir);
        std::string error;
        ASSERT_TRUE(generator::GenerateCollection(dir.path(), options, error)) << error;
        if (renames) testCase.prepare(dir);
        int asked = 0;
        SetMessageBoxHandler([&](std::string_view, std::string_view, unsigned) {
            ++asked;
            return IDYES;  // the refresh question of a stale index file
        });
        Start(generator::GeneratorOptions{});
        EXPECT_EQ(View().viewMode, ViewMode::TitleMode);
        for (int category = 0; category < CategoryTotal; ++category) {
            SCOPED_TRACE(category);
            OpenCategory(category);
            ASSERT_EQ(View().viewMode, ViewMode::ResultMode);
            EXPECT_EQ(View().shownCount, testCase.records[category]);
            // The first rows and records, and back to the title screen.
            for (int hit = 1; hit <= std::min(3, static_cast<int>(View().shownCount)); ++hit) {
                OpenHit(hit);
                EXPECT_EQ(View().viewMode, ViewMode::RecordMode);
            }
            Command(resources::CmdBack);
            Command(resources::CmdBack);
            Settle();
        }
        EXPECT_EQ(asked, std::string(testCase.name) == "only memo and index files" ? 1 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadCollectionTest, ::testing::Range(0, 6));

}  // namespace
}  // namespace karuno::testing
