// Fault campaigns on the index builder: a disk that fills at every byte
// position of a build, and a kill at every point where the builder shows
// its progress. After each, no incomplete or stale index file stands under
// an index file's name, and the next build leaves nothing behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>

#include "collection/index_files.h"
#include "indexing/index_builder.h"
#include "tests/search/collection_fixture.h"
#include "tests/support/child_process.h"

namespace karuno {
namespace {

using testing::InChild;
using testing::MakeRecord;
using testing::ReadFileBytes;
using testing::RecordingUi;
using testing::TestCollection;
using testing::WriteFileBytes;

// Counts the progress texts and can kill the process at one of them.
class KillingProgress : public IndexProgress {
public:
    // With 0 it never kills, as the count is at least 1 when compared. Kill points therefore start
    // at 1.
    explicit KillingProgress(std::size_t killAt = 0) : killAt_(killAt) {}
    void ShowProgress(std::string_view) override {
        if (++texts == killAt_) kill(getpid(), SIGKILL);
    }
    std::size_t texts = 0;

private:
    std::size_t killAt_;
};

// Runs a build to its end with no tick limit and no reread of the listing, so the engine must have
// been started after the last change to the data files.
TickOutcome Build(Engine& engine, BuildMode mode, int category, const IndexPlan& plan, IndexProgress& progress,
                  RecordingUi& ui) {
    IndexBuilder builder;
    BeginIndexBuild(builder, mode, category);
    TickOutcome outcome;
    while ((outcome = IndexBuildTick(builder, engine.collection, plan, ui, progress)) == TickOutcome::Continue) {
    }
    return outcome;
}

// Each category has the same number of entries in the plan, but entries beyond its own field count
// stay 0.
IndexPlan EveryField() {
    IndexPlan plan{};
    for (int c = 0; c < CategoryTotal; ++c)
        for (int f = 0; f < Categories[c].fieldCount; ++f) plan[IndexPlanFieldsPerCategory * c + f] = 1;
    return plan;
}

// The files of the directory whose names hold "IDX": index files and the
// temporary files of builds.
std::map<std::string, std::string> IndexFiles(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // The comparison is case-sensitive, which is enough here because the index files in these
        // tests have upper-case names.
        if (name.find("IDX") != std::string::npos) files[name] = ReadFileBytes(entry.path().string());
    }
    return files;
}

// Temporary files are named after their index file with a dot in front, so the first character
// tells them apart.
bool IsLeftover(const std::string& name) { return name.starts_with("."); }

// The campaigns make thousands of builds, each synced to the disk: their
// collections live in memory where the machine has a memory file system.
void KeepCollectionsInMemory() {
    // Must run before the TestCollection is made, since a folder already created does not move.
    if (::access("/dev/shm", W_OK) == 0) ::setenv("TMPDIR", "/dev/shm", 1);
}

TEST(IndexCampaign, ADiskFullAtEveryBytePositionLeavesNoIndexFile) {
    KeepCollectionsInMemory();
    TestCollection c;
    std::vector<std::string> records;
    // The lines give a known size: 5 bytes of count line, 10 * 4 for T0 to T9 and 90 * 5 for T10
    // to T99, 495 in all. Short records keep the number of rounds low.
    for (int s = 0; s < SlotsPerFile; ++s) records.push_back(MakeRecord(5, {"T" + std::to_string(s), "k"}));
    c.WriteDataFile(5, 0, records);
    IndexPlan plan{};
    plan[IndexPlanFieldsPerCategory * 5] = 1;
    {
        // A build without a limit gives the reference content, and its size sets the range of
        // limits.
        Engine& e = c.Start(5);
        RecordingUi ui;
        KillingProgress progress;
        ASSERT_EQ(Build(e, BuildMode::PlanMode, 5, plan, progress, ui), TickOutcome::Finished);
    }
    const std::string complete = ReadFileBytes(c.dir.File("ZATUIDX1.KRN"));
    const std::string stale = "50\r\nOLD\r\n";
    int failedBuilds = 0;
    for (BuildMode mode : {BuildMode::PlanMode, BuildMode::RefreshMode}) {
        // The limit equal to the full size is included: it must succeed, which shows that the
        // failures below it come from the limit alone.
        for (std::size_t limit = 0; limit <= complete.size(); ++limit) {
            SCOPED_TRACE((mode == BuildMode::PlanMode ? "plan, limit " : "refresh, limit ") + std::to_string(limit));
            std::filesystem::remove(c.dir.File("ZATUIDX1.KRN"));
            // Written by the parent, before the child has a limit, so it is whole even in the
            // round with limit 0.
            if (mode == BuildMode::RefreshMode) WriteFileBytes(c.dir.File("ZATUIDX1.KRN"), stale);
            const int status = InChild([&] {
                Engine& e = c.Start(5);
                // The write must fail with an error, not end the child by a signal.
                signal(SIGXFSZ, SIG_IGN);
                const rlimit fileSize{limit, limit};
                setrlimit(RLIMIT_FSIZE, &fileSize);
                RecordingUi ui;
                KillingProgress progress;
                const TickOutcome outcome = Build(e, mode, 5, plan, progress, ui);
                // The exit codes tell the parent which case it was: 1 is a failure with exactly
                // one message, 2 a finish without any, 3 anything else.
                if (outcome == TickOutcome::Finished && ui.Messages().empty()) return 2;
                return outcome == TickOutcome::Failed && ui.Messages().size() == 1 ? 1 : 3;
            });
            ASSERT_TRUE(WIFEXITED(status));
            const auto files = IndexFiles(c.dir.path());
            if (limit < complete.size()) {
                ASSERT_EQ(WEXITSTATUS(status), 1) << "the build must fail with the message";
                EXPECT_TRUE(files.empty()) << "neither the old, a partial nor a temporary file is left";
                ++failedBuilds;
            } else {
                ASSERT_EQ(WEXITSTATUS(status), 2);
                EXPECT_EQ(files, (std::map<std::string, std::string>{{"ZATUIDX1.KRN", complete}}));
            }
        }
    }
    // 495 failing limits in each of two modes make 990, so no round was skipped.
    EXPECT_EQ(failedBuilds, 2 * static_cast<int>(complete.size()));
}

TEST(IndexCampaign, AKillAtEveryProgressPointLeavesOnlyCurrentOrUntouchedFiles) {
    KeepCollectionsInMemory();
    TestCollection c;
    for (int category = 0; category < CategoryTotal; ++category) {
        c.WriteDataFile(category, 0);
        // File 1 is left out, so the builds also cross a gap in the numbers. Each category has 200
        // records.
        c.WriteDataFile(category, 2);
    }
    const IndexPlan plan = EveryField();
    // The stale files a refresh finds: one per field, built for 100 records.
    std::map<std::string, std::string> staleFiles;
    // These hold a count of 100 and no lines, so they can never pass for a current file, which
    // needs 200.
    for (int category = 0; category < CategoryTotal; ++category)
        for (int f = 1; f <= Categories[category].fieldCount; ++f)
            staleFiles[std::filesystem::path(IndexFilePath(c.dir.path(), category, f)).filename().string()] = "100\r\n";

    struct Run {
        BuildMode mode;
        int category;
    };
    // One plan run covers all categories. A refresh covers one, so each category gets its own run.
    std::vector<Run> runs = {{BuildMode::PlanMode, 0}};
    for (int category = 0; category < CategoryTotal; ++category) runs.push_back({BuildMode::RefreshMode, category});
    int kills = 0;
    for (const Run& run : runs) {
        // A plan must start without index files, since it leaves existing ones alone and would
        // show fewer texts. A refresh needs them, as it rewrites only what exists. Leftovers of
        // the last kill go in both cases.
        auto reset = [&] {
            for (const auto& [name, bytes] : IndexFiles(c.dir.path())) std::filesystem::remove(c.dir.File(name));
            if (run.mode == BuildMode::RefreshMode)
                for (const auto& [name, bytes] : staleFiles) WriteFileBytes(c.dir.File(name), bytes);
        };
        reset();
        std::size_t texts = 0;
        {
            const int status = InChild([&] {
                RecordingUi ui;
                KillingProgress progress;
                Build(c.Start(run.category), run.mode, run.category, plan, progress, ui);
                // An exit status carries 8 bits, so a run must show fewer than 256 texts: 256
                // would come back as 0 and no kill would be tried. Mind this when adding data
                // files.
                return static_cast<int>(progress.texts);
            });
            ASSERT_TRUE(WIFEXITED(status));
            texts = static_cast<std::size_t>(WEXITSTATUS(status));
        }
        for (std::size_t killAt = 1; killAt <= texts; ++killAt) {
            SCOPED_TRACE((run.mode == BuildMode::PlanMode ? "plan" : "refresh of " + std::to_string(run.category)) +
                         ", kill at text " + std::to_string(killAt));
            reset();
            const int status = InChild([&] {
                RecordingUi ui;
                KillingProgress progress(killAt);
                Build(c.Start(run.category), run.mode, run.category, plan, progress, ui);
                return 0;
            });
            // The build must show the same texts as in the counting run, or the last kill points
            // would not be reached.
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the kill interrupted the build";
            ++kills;
            Collection collection;
            collection.dataDir = c.dir.path();
            ScanCollection(collection);
            for (const auto& [name, bytes] : IndexFiles(c.dir.path())) {
                SCOPED_TRACE(name);
                if (IsLeftover(name)) continue;
                // After a plan this is false for every file, as the reset left none: whatever
                // stands there must be current.
                const bool untouched = run.mode == BuildMode::RefreshMode && bytes == staleFiles[name];
                const int count = std::atoi(bytes.c_str());
                // Both the count and the lines are checked, as a file cut short would still begin
                // with 200: 201 line ends are needed.
                const bool current = count == 200 && std::count(bytes.begin(), bytes.end(), '\n') == count + 1;
                EXPECT_TRUE(untouched || current);
            }
            // The next build finishes and leaves no leftover of the killed one.
            RecordingUi ui;
            KillingProgress progress;
            // Runs in the parent without a kill, on exactly what the killed child left. A plan
            // keeps the files already complete and builds the others.
            EXPECT_EQ(Build(c.Start(run.category), run.mode, run.category, plan, progress, ui),
                      TickOutcome::Finished);
            for (const auto& [name, bytes] : IndexFiles(c.dir.path())) {
                EXPECT_FALSE(IsLeftover(name)) << name;
                // A refresh rewrites its own category only.
                EXPECT_TRUE(bytes.starts_with("200\r\n") || (run.mode == BuildMode::RefreshMode &&
                                                               !name.starts_with(Categories[run.category].prefix)))
                    << name;
            }
        }
    }
    // Guards against a campaign that passes because it hardly killed anything. The plan run has 48
    // fields with one text each and one before each of two data files, 48 * 3 = 144 points; the
    // refreshes must bring the rest.
    EXPECT_GE(kills, 200);
    std::cout << "[ campaign ] " << kills << " builds killed\n";
}

}  // namespace
}  // namespace karuno
