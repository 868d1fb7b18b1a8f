// Collections a user may well have: none, leftovers without data files,
// data files that are empty, cut short, unreadable or not files at all,
// names in lower case. The program starts through its real start-up,
// counts only what is there, and lists, shows and searches what it can.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "collection/collection_files.h"
#include "resources/condition_layouts.h"
#include "resources/resource_ids.h"
#include "tests/support/sjis.h"
#include "tests/ui/collection_tour.h"
#include "tests/ui/program_fixture.h"
#include "tests/ui/surface_grab.h"
#include "collection/data_file_bytes.h"

namespace karuno::testing {
namespace {

using namespace platform;
using Counts = std::array<int, CategoryTotal>;

struct Case {
    const char* name;
    // Puts the collection into `dir` (ending with '/').
    std::function<void(const std::string& dir)> make;
    Counts counts;  // as the category buttons say
    // Hits, newest first, whose record shows text (the others are of data
    // files with nothing to read).
    std::vector<int> hitsWithText;
    bool needsNonRoot = false;
    // Hits past the records that exist: the list counts them (its length
    // is the count of start-up) but they open nothing.
    std::vector<int> endMarks = {};
    // A file whose reads fail: the searches say that the list is not all.
    bool readsFail = false;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Data file `fileNumber` of `category` as the generator writes it, under
// the name `name` (upper case when empty).
void GoodDataFile(const std::string& dir, int category, int fileNumber, std::string name = {}) {
    generator::GeneratorOptions options;
    options.seed = 5;
    if (name.empty()) name = std::filesystem::path(DataFilePath(dir, category, fileNumber)).filename().string();
    WriteFileBytes(dir + name, datafile::BuildDataFile(generator::GenerateRecords(options, category, fileNumber)));
}

const Case Cases[] = {
    {"NoDataFiles", [](const std::string&) {}, {0, 0, 0, 0, 0, 0}, {}},
    {"OnlyMemoAndIndexFiles",
     [](const std::string& dir) {
         WriteFileBytes(MemoFilePath(dir, 0), std::string(200, '\xFF') + std::string(6800, '\0'));
         WriteFileBytes(IndexFilePath(dir, 0, 1), "100\r\n" + std::string(100, 'x'));
         WriteFileBytes(IndexFilePath(dir, 4, 10), "0\r\n");
     },
     {0, 0, 0, 0, 0, 0},
     {}},
    // A file that holds no record has no record to count or list.
    {"AnEmptyDataFile",
     [](const std::string& dir) {
         WriteFileBytes(DataFilePath(dir, 0, 0), "");
         GoodDataFile(dir, 0, 1);
     },
     {100, 0, 0, 0, 0, 0},
     {1, 100}},
    {"ADataFileCutInsideItsHeader",
     [](const std::string& dir) {
         WriteFileBytes(DataFilePath(dir, 1, 0), "     801");
         GoodDataFile(dir, 1, 3);
     },
     {0, 100, 0, 0, 0, 0},
     {1, 100}},
    {"ADirectoryNamedLikeADataFile",
     [](const std::string& dir) {
         std::filesystem::create_directory(DataFilePath(dir, 2, 0));
         GoodDataFile(dir, 2, 1);
     },
     {0, 0, 100, 0, 0, 0},
     {1, 100}},
    {"ALinkToNothingNamedLikeADataFile",
     [](const std::string& dir) {
         std::filesystem::create_symlink(dir + "gone", DataFilePath(dir, 2, 7));
         GoodDataFile(dir, 2, 2);
     },
     {0, 0, 100, 0, 0, 0},
     {1, 100}},
    // Opening a pipe for reading waits for a writer: it must never be
    // taken for a data file.
    {"APipeNamedLikeADataFile",
     [](const std::string& dir) {
         ASSERT_EQ(::mkfifo(DataFilePath(dir, 3, 1).c_str(), 0644), 0);
         GoodDataFile(dir, 3, 0);
     },
     {0, 0, 0, 100, 0, 0},
     {1, 100}},
    // A file every read of which fails (EIO), whoever reads it, root too.
    {"ADataFileWhoseReadsFail",
     [](const std::string& dir) {
         std::filesystem::create_symlink("/proc/self/mem", DataFilePath(dir, 4, 2));
         GoodDataFile(dir, 4, 0);
     },
     {0, 0, 0, 0, 200, 0},
     {101, 200},
     false,
     {},
     true},
    {"ADataFileWithoutReadPermission",
     [](const std::string& dir) {
         GoodDataFile(dir, 5, 1);
         ::chmod(DataFilePath(dir, 5, 1).c_str(), 0);
         GoodDataFile(dir, 5, 0);
     },
     {0, 0, 0, 0, 0, 200},
     {101, 200},
     true,
     {},
     true},
    // Outside the format: a record four times the record window.
    {"ARecordLongerThanTheWindow",
     [](const std::string& dir) {
         generator::GeneratorOptions options;
         options.seed = 5;
         std::vector<std::string> records = generator::GenerateRecords(options, 5, 0);
         records[98].insert(records[98].find("---"), std::string(200000, 'x') + "\r\n");
         WriteFileBytes(DataFilePath(dir, 5, 0), datafile::BuildDataFile(records));
     },
     {0, 0, 0, 0, 0, 100},
     {1, 2, 100}},
    // The slots are counted by the names, as every name with a digit after
    // the prefix is, but no number outside 0..99 is ever read: the title
    // screen counts the records of the files the list shows.
    {"NumbersOutsideTheFileRange",
     [](const std::string& dir) {
         GoodDataFile(dir, 1, 0);
         GoodDataFile(dir, 1, 0, "MUS_0100.KRN");
         GoodDataFile(dir, 1, 0, "MUS_7XYZ.KRN");
     },
     {0, 100, 0, 0, 0, 0},
     {1, 100}},
    {"LowerCaseNames",
     [](const std::string& dir) {
         GoodDataFile(dir, 0, 0, "eiga0000.krn");
         GoodDataFile(dir, 0, 1, "Eiga0001.Krn");
         GoodDataFile(dir, 4, 0, "cook0000.krn");
     },
     {200, 0, 0, 0, 100, 0},
     {1, 100, 101, 200}},
};

class BadCollectionTest : public ProgramTest, public ::testing::WithParamInterface<Case> {
protected:
    void TearDown() override {
        SetMessageBoxHandler({});
        SetDialogHandler({});
        ProgramTest::TearDown();
    }
    void CommandAndSettle(int id, LongParam longParam = 0) {
        Command(id, longParam);
        Settle();
    }
};

TEST_P(BadCollectionTest, StartsAndShowsWhatItCan) {
    const Case& c = GetParam();
    if (c.needsNonRoot && ::geteuid() == 0) GTEST_SKIP() << "root reads files without read permission";
    c.make(dir.path());
    if (::testing::Test::HasFatalFailure()) return;
    std::vector<std::string> messages;
    // Index files left beside no data files are stale: the refresh
    // question is the one message expected.
    SetMessageBoxHandler([&](std::string_view text, std::string_view, unsigned) {
        if (text != Sjis("インデックスを更新しますか？")) messages.push_back(Utf8(text));
        return IDYES;
    });
    Start(generator::GeneratorOptions{});  // nothing generated: only what `make` put there
    ASSERT_TRUE(app);

    for (int category = 0; category < CategoryTotal; ++category) {
        SCOPED_TRACE(Categories[category].prefix);
        const int count = c.counts[category];
        char caption[64];
        std::snprintf(caption, sizeof caption, "%s (%4d%s", Categories[category].displayName, c.counts[category],
                      Sjis("件)").c_str());
        EXPECT_EQ(GetWindowText(app->windows.categoryButtons[category]), caption);

        OpenCategory(category);
        ASSERT_EQ(View().viewMode, ViewMode::ResultMode);
        EXPECT_EQ(View().shownCount, count);
        if (count > 0) {
            CommandAndSettle(resources::CmdOldestFirst);
            EXPECT_EQ(View().shownCount, count);
            CommandAndSettle(resources::CmdNewestFirst);
            for (int hit : c.endMarks) {
                OpenHit(hit);
                EXPECT_EQ(View().viewMode, ViewMode::ResultMode) << "hit " << hit << " opened";
            }
            for (int hit : {1, count}) {
                if (std::find(c.endMarks.begin(), c.endMarks.end(), hit) != c.endMarks.end()) continue;
                OpenHit(hit);
                ASSERT_EQ(View().viewMode, ViewMode::RecordMode) << "hit " << hit;
                const bool hasText =
                    std::find(c.hitsWithText.begin(), c.hitsWithText.end(), hit) != c.hitsWithText.end();
                EXPECT_EQ(!GetWindowText(app->windows.recordEdit).empty(), hasText) << "hit " << hit;
                CommandAndSettle(resources::CmdBack);
            }
            // A pass over every data file of the category.
            SetDialogHandler([](WindowHandle dialog, const DialogTemplate&) {
                SetDlgItemText(dialog, resources::PatternBoxId, Sjis("の"));
                ClickDialogButton(dialog, resources::SearchButtonId);
            });
            CommandAndSettle(resources::CmdSearchAll);
            SetDialogHandler({});
            EXPECT_EQ(View().viewMode, ViewMode::ResultMode);
            EXPECT_LE(app->engine.hits.hitCount, count);
            EXPECT_GT(app->engine.hits.hitCount, 0) << "the readable records hold the word";
        }
        CommandAndSettle(resources::CmdBack);
        EXPECT_EQ(View().viewMode, ViewMode::TitleMode);
    }
    if (c.readsFail) {
        EXPECT_FALSE(messages.empty());
        for (const std::string& message : messages) EXPECT_EQ(message, "ファイルが読めません");
    } else {
        EXPECT_TRUE(messages.empty()) << messages.front();
    }
}

INSTANTIATE_TEST_SUITE_P(Collections, BadCollectionTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Every bad file of the table in one folder (where two cases name the same
// file the later one wins; no stale index file), and every other command on it: paging, the
// condition search through the data files and, after the index files are
// built, through the index files (both must agree), the whole-text
// searches, steps in the record view.
class AllBadFilesTest : public ProgramTest {};

TEST_F(AllBadFilesTest, EveryCommandCopesWithThemAtOnce) {
    for (const Case& c : Cases) {
        if (c.needsNonRoot && ::geteuid() == 0) continue;
        c.make(dir.path());
    }
    // The tour builds its own index files; a stale one would only ask.
    for (int category = 0; category < CategoryTotal; ++category)
        for (int field = 1; field <= Categories[category].slotCount; ++field)
            std::filesystem::remove(IndexFilePath(dir.path(), category, field));
    Start(generator::GeneratorOptions{});
    ASSERT_TRUE(app);
    TourOptions options;
    options.recordSteps = 60;
    options.everyFileReadable = false;
    options.everyIndexFile = false;
    const TourReport report = TourCollection(*app, options);
    for (const std::string& fault : report.faults) ADD_FAILURE() << fault;
    EXPECT_EQ(report.stages.size(), 8u);
}

}  // namespace
}  // namespace karuno::testing
