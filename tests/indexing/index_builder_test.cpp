/*
 * Drives the index builder tick by tick over data files in a test folder and checks the index
 * files it leaves. RunBuild is the shared path: it rereads the folder, begins a build for the
 * engine's category and gathers ticks, outcome, messages and progress texts in a BuildResult.
 * PlanMode walks the fields of all six categories and deletes, keeps or builds each file by the
 * plan; RefreshMode rewrites the files that exist in one category. The full-disk and kill tests
 * build in a child process and judge it from the parent, by its wait status and the files left
 * behind.
 */
#include "indexing/index_builder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "collection/index_files.h"
#include "collection/index_stale_mark.h"
#include "matching/fold_text.h"
#include "tests/search/collection_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/sjis.h"

namespace karuno {
namespace {

using testing::InChild;
using testing::MakeRecord;
using testing::ReadFileBytes;
using testing::RecordingUi;
using testing::Sjis;
using testing::TestCollection;
using testing::WriteFileBytes;

// Keeps a copy of each progress text in the order shown. The hook runs after the text is added, so
// its count starts at 1 and a test can act at a known point inside a build.
class RecordingProgress : public IndexProgress {
public:
    std::vector<std::string> texts;
    // Called with the number of texts so far after each one.
    std::function<void(std::size_t)> onText;
    void ShowProgress(std::string_view text) override {
        texts.emplace_back(text);
        if (onText) onText(texts.size());
    }
};

// RunBuild counts on from the ticks already in here, so each run needs a fresh one.
struct BuildResult {
    int ticks = 0;
    TickOutcome outcome = TickOutcome::Continue;
    RecordingUi ui;
    RecordingProgress progress;
};

// Ticks until the builder reports something other than Continue, or until `maxTicks`. A low limit
// stops a build between two ticks: the builder is destroyed on return and the outcome stays
// Continue.
void RunBuild(Engine& engine, BuildMode mode, const IndexPlan& plan, BuildResult& result, int maxTicks = 1000) {
    // A pass is a command of its own: the folder as it is now.
    RereadListing(engine.collection);
    IndexBuilder builder;
    BeginIndexBuild(builder, mode, engine.curCategory);
    while (result.ticks < maxTicks) {
        ++result.ticks;
        result.outcome = IndexBuildTick(builder, engine.collection, plan, result.ui, result.progress);
        if (result.outcome != TickOutcome::Continue) break;
    }
}

// The files of `dir` and their bytes, without the writers' lock file that
// a build leaves.
std::map<std::string, std::string> DirectoryFiles(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        files[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
    files.erase(".karuno.lock");
    return files;
}

// Finds IDX in either case and returns the names as spelled on disk, in byte order: a leading dot
// first, capitals before small letters. Temporary files are included, so an exact comparison shows
// leftovers too.
std::vector<std::string> IndexNames(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : DirectoryFiles(dir)) {
        std::string upper = name;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (upper.find("IDX") != std::string::npos) names.push_back(name);
    }
    return names;
}

// The index file of field line `field` as it must be: the count line, then
// the folded first 80 bytes of the line of every record given.
std::string ExpectedIndex(int count, const std::vector<std::string>& records, int field) {
    std::string file = std::to_string(count) + "\r\n";
    for (const std::string& record : records) {
        ExtractedLine line;
        char folded[ExtractedLineMax + 1];
        ExtractLine(line, record, field);
        FoldText(folded, line.data());
        file += std::string(folded) + "\r\n";
    }
    return file;
}

// Fills up to one whole data file, each filler numbered by its position: behind one given record
// the first is filler 1.
std::vector<std::string> FillerRecords(int category, std::vector<std::string> records) {
    while (records.size() < SlotsPerFile)
        records.push_back(MakeRecord(category, {"filler " + std::to_string(records.size())}, {"plain"}));
    return records;
}

// Field numbers count from 1 and plan bytes from 0, with 14 bytes to a category: {4, 2} sets byte
// 14 * 4 + 2 - 1 = 57. In PlanMode a byte left at 0 means that the file is deleted.
IndexPlan PlanOf(std::initializer_list<std::pair<int, int>> categoryAndFieldNumber) {
    IndexPlan plan{};
    for (auto [category, fieldNumber] : categoryAndFieldNumber)
        plan[IndexPlanFieldsPerCategory * category + fieldNumber - 1] = 1;
    return plan;
}

// Each field costs one tick and one text, whether or not its file exists: 14 + 6 + 10 + 10 + 4 + 4
// = 48. The name in small letters must be found and deleted as well.
TEST(IndexBuilder, PlanWithNothingChosenDeletesEveryIndexFile) {
    TestCollection c;
    c.WriteDataFile(0, 0);
    for (const char* name : {"EIGAIDX1.KRN", "EIGAIDXE.KRN", "MUS_IDX6.KRN", "ZATUIDX3.KRN", "bookidx2.krn"})
        WriteFileBytes(c.dir.File(name), "100\r\n");
    Engine& e = c.Start(0);
    BuildResult result;
    RunBuild(e, BuildMode::PlanMode, IndexPlan{}, result);
    EXPECT_EQ(result.outcome, TickOutcome::Finished);
    EXPECT_EQ(result.ticks, 48);
    EXPECT_TRUE(IndexNames(c.dir.path()).empty());
    EXPECT_EQ(result.progress.texts.front(), Sjis("映　画　項目( 0)"));
    EXPECT_EQ(result.progress.texts[13], Sjis("映　画　項目(13)"));
    EXPECT_EQ(result.progress.texts.back(), Sjis("雑　学　項目( 3)"));
    EXPECT_TRUE(result.ui.calls.empty());
}

// A chosen file that exists is kept even when its content does not fit the data; only the missing
// one is built.
TEST(IndexBuilder, PlanBuildsMissingFilesAndLeavesExistingOnes) {
    TestCollection c;
    const auto file0 = FillerRecords(0, {MakeRecord(0, {"ＡＢＣ", "", "", "", "", "", "1990"})});
    const auto file1 = FillerRecords(0, {});
    const auto file3 = FillerRecords(0, {MakeRecord(0, {"third"})});
    c.WriteDataFile(0, 0, file0);
    c.WriteDataFile(0, 1, file1);
    // There is no data file 2: the gap adds no blank lines, and the count is 3 * 100 = 300.
    c.WriteDataFile(0, 3, file3);
    WriteFileBytes(c.dir.File("EIGAIDX7.KRN"), "123\r\nstale\r\n");
    Engine& e = c.Start(0);

    BuildResult result;
    RunBuild(e, BuildMode::PlanMode, PlanOf({{0, 1}, {0, 7}}), result);
    EXPECT_EQ(result.outcome, TickOutcome::Finished);
    EXPECT_EQ(IndexNames(c.dir.path()), (std::vector<std::string>{"EIGAIDX1.KRN", "EIGAIDX7.KRN"}));
    EXPECT_EQ(ReadFileBytes(c.dir.File("EIGAIDX7.KRN")), "123\r\nstale\r\n") << "an existing chosen file stays";

    std::vector<std::string> all = file0;
    all.insert(all.end(), file1.begin(), file1.end());
    all.insert(all.end(), file3.begin(), file3.end());
    const std::string built = ReadFileBytes(c.dir.File("EIGAIDX1.KRN"));
    EXPECT_EQ(built, ExpectedIndex(300, all, 0));
    EXPECT_EQ(built.substr(0, 10), "300\r\nABC\r\n");
    EXPECT_NE(built.find("\r\nTHIRD\r\n"), std::string::npos) << "folded: upper case";

    // Progress while the file is built, before each data file.
    const std::vector<std::string> expected = {Sjis("映　画　項目( 0)"), Sjis("映　画　項目( 0)(100件)"),
                                               Sjis("映　画　項目( 0)(200件)"), Sjis("映　画　項目( 0)(300件)"),
                                               Sjis("映　画　項目( 1)")};
    // The number shown already includes the data file about to be read, so the first is 100. The
    // fifth text belongs to the next field, which is not chosen.
    EXPECT_EQ(std::vector<std::string>(result.progress.texts.begin(), result.progress.texts.begin() + 5), expected);
    for (const auto& [name, bytes] : DirectoryFiles(c.dir.path()))
        EXPECT_EQ(name.find(".KRN."), std::string::npos) << "no temporary file left: " << name;

    // Read and write permission as any file the user makes.
    const mode_t mask = umask(0);
    // umask() tells the mask only by replacing it, so it is put back at once. With a mask of 022
    // the file must have 0644; one made by mkstemp and merely renamed would keep 0600.
    umask(mask);
    struct stat info {};
    ASSERT_EQ(stat(c.dir.File("EIGAIDX1.KRN").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

TEST(IndexBuilder, LinesAreCutToEightyBytesBeforeFolding) {
    TestCollection c;
    const std::string longLine(70, 'X');
    // The first line is 70 + 8 * 2 = 86 bytes. The cut at 80 keeps five full-width letters, which
    // fold to one byte each, leaving 75. Folding first would give 78 bytes and keep all eight
    // letters.
    c.WriteDataFile(5, 0, {MakeRecord(5, {longLine + "ＡＢＣＤＥＦＧＨ"}), MakeRecord(5, {""}), MakeRecord(5, {"ａ ｂ"})});
    Engine& e = c.Start(5);
    BuildResult result;
    RunBuild(e, BuildMode::PlanMode, PlanOf({{5, 1}}), result);
    const std::string built = ReadFileBytes(c.dir.File("ZATUIDX1.KRN"));
    EXPECT_EQ(built.substr(0, 5 + 75 + 2 + 2 + 4), "100\r\n" + longLine + "ABCDE\r\n\r\nAB\r\n");
}

TEST(IndexBuilder, CategoryWithoutRecordsGetsTheCountLineOnly) {
    TestCollection c;
    Engine& e = c.Start(0);
    BuildResult result;
    RunBuild(e, BuildMode::PlanMode, PlanOf({{4, 2}}), result);
    EXPECT_EQ(result.outcome, TickOutcome::Finished);
    EXPECT_EQ(ReadFileBytes(c.dir.File("COOKIDX2.KRN")), "0\r\n");
}

// A refresh goes by the files present, not by the plan, which is empty here. It visits the
// category's 14 fields, one tick each, and rewrites a file in small letters under that same name.
TEST(IndexBuilder, RefreshRewritesExactlyTheExistingFilesOfOneCategory) {
    TestCollection c;
    c.WriteDataFile(0, 0);
    c.WriteDataFile(0, 1);
    c.WriteDataFile(1, 0);
    WriteFileBytes(c.dir.File("EIGAIDX1.KRN"), "100\r\nold\r\n");
    WriteFileBytes(c.dir.File("eigaidx7.krn"), "100\r\nold\r\n");
    WriteFileBytes(c.dir.File("MUS_IDX1.KRN"), "7\r\n");
    Engine& e = c.Start(0);
    ASSERT_TRUE(IndexIsStale(e.collection, 0));

    BuildResult result;
    RunBuild(e, BuildMode::RefreshMode, IndexPlan{}, result);
    EXPECT_EQ(result.outcome, TickOutcome::Finished);
    EXPECT_EQ(result.ticks, 14);
    EXPECT_EQ(IndexNames(c.dir.path()), (std::vector<std::string>{"EIGAIDX1.KRN", "MUS_IDX1.KRN", "eigaidx7.krn"}));
    EXPECT_EQ(ReadFileBytes(c.dir.File("EIGAIDX1.KRN")).substr(0, 14), "200\r\nFILLER0\r\n");
    EXPECT_EQ(ReadFileBytes(c.dir.File("eigaidx7.krn")).substr(0, 7), "200\r\n\r\n");
    EXPECT_EQ(ReadFileBytes(c.dir.File("MUS_IDX1.KRN")), "7\r\n") << "other categories untouched";
    EXPECT_FALSE(IndexIsStale(e.collection, 0));
}

TEST(IndexBuilder, StoppedBetweenTicksLeavesTheFinishedFilesComplete) {
    TestCollection c;
    c.WriteDataFile(4, 0);
    c.WriteDataFile(4, 1);
    Engine& e = c.Start(4);
    e.curCategory = 4;
    BuildResult result;
    // COOK is the fifth category: 14 + 6 + 10 + 10 ticks come before it.
    RunBuild(e, BuildMode::PlanMode, PlanOf({{4, 1}, {4, 2}, {4, 3}}), result, 42);
    // Ticks 41 and 42 build the first two COOK files; the third is not begun, so nothing of it may
    // be found.
    EXPECT_EQ(result.outcome, TickOutcome::Continue);
    EXPECT_EQ(IndexNames(c.dir.path()), (std::vector<std::string>{"COOKIDX1.KRN", "COOKIDX2.KRN"}));
    const std::string built = ReadFileBytes(c.dir.File("COOKIDX2.KRN"));
    EXPECT_EQ(std::count(built.begin(), built.end(), '\n'), 201);
}

TEST(IndexBuilder, ABuildRemovesTheLeftoversOfKilledBuildsOfItsFile) {
    TestCollection c;
    c.WriteDataFile(4, 0);
    Engine& e = c.Start(4);
    // A temporary name is a dot, the index file's name and an eight-digit suffix. The one of
    // COOKIDX2.KRN stays because that field is not chosen.
    for (const char* name : {".COOKIDX1.KRN.0badf00d", ".COOKIDX1.KRN.12345678", ".COOKIDX2.KRN.0badf00d"})
        WriteFileBytes(c.dir.File(name), "left");
    BuildResult result;
    RunBuild(e, BuildMode::PlanMode, PlanOf({{4, 1}}), result);
    EXPECT_EQ(result.outcome, TickOutcome::Finished);
    // A build removes the leftovers of its own file only.
    EXPECT_EQ(IndexNames(c.dir.path()), (std::vector<std::string>{".COOKIDX2.KRN.0badf00d", "COOKIDX1.KRN"}));
}

TEST(IndexBuilder, DataFilesRemovedSinceStartUpGiveTheLinesThatAreLeft) {
    TestCollection c;
    c.WriteDataFile(5, 0);
    c.WriteDataFile(5, 1);
    Engine& e = c.Start(5);
    std::remove(c.dir.File("ZATU0001.KRN").c_str());
    BuildResult result;
    RunBuild(e, BuildMode::PlanMode, PlanOf({{5, 1}}), result);
    EXPECT_EQ(result.outcome, TickOutcome::Finished);
    EXPECT_TRUE(result.ui.calls.empty());
    const std::string built = ReadFileBytes(c.dir.File("ZATUIDX1.KRN"));
    EXPECT_EQ(built.substr(0, 5), "200\r\n");
    // The count line says 200, but only the remaining data file gives lines: 1 + 100 line ends. A
    // missing data file is no failure, unlike one that cannot be read.
    EXPECT_EQ(std::count(built.begin(), built.end(), '\n'), 101);
}

// A data file whose reads fail (EIO, for root too) would give its records
// empty lines: the build fails, and the index files left of the category
// are stale until a refresh has rebuilt them all.
TEST(IndexBuilder, ADataFileThatCannotBeReadFailsTheBuild) {
    TestCollection c;
    c.WriteDataFile(5, 0);
    c.WriteDataFile(5, 1);
    Engine& e = c.Start(5);
    BuildResult first;
    RunBuild(e, BuildMode::PlanMode, PlanOf({{5, 1}, {5, 2}}), first);
    ASSERT_EQ(first.outcome, TickOutcome::Finished);
    ASSERT_FALSE(IndexIsStale(e.collection, 5));

    const std::string good = ReadFileBytes(c.dir.File("ZATU0001.KRN"));
    std::filesystem::remove(c.dir.File("ZATU0001.KRN"));
    // Reading /proc/self/mem at offset 0 gives EIO, as nothing is mapped there; taking away
    // permissions would not stop root. The data file is removed first because a link cannot be
    // made over an existing name.
    std::filesystem::create_symlink("/proc/self/mem", c.dir.File("ZATU0001.KRN"));
    BuildResult failed;
    RunBuild(e, BuildMode::RefreshMode, IndexPlan{}, failed);
    EXPECT_EQ(failed.outcome, TickOutcome::Failed);
    ASSERT_EQ(failed.ui.Messages().size(), 1u);
    EXPECT_EQ(failed.ui.Messages()[0].text, Sjis("ディスクへ書き込めません、処理を中止します."));
    // The refresh stops at field 1 and that file is removed. Field 2 is not reached, so its file
    // stays but must be reported as stale.
    EXPECT_FALSE(std::filesystem::exists(c.dir.File("ZATUIDX1.KRN"))) << "the one being built goes";
    EXPECT_TRUE(std::filesystem::exists(c.dir.File("ZATUIDX2.KRN")));
    EXPECT_TRUE(IndexIsStale(e.collection, 5)) << "the one left was built from other data";

    // The link must go before the bytes are written back, or the write would follow it instead of
    // making a data file.
    std::filesystem::remove(c.dir.File("ZATU0001.KRN"));
    WriteFileBytes(c.dir.File("ZATU0001.KRN"), good);
    BuildResult again;
    RunBuild(e, BuildMode::RefreshMode, IndexPlan{}, again);
    EXPECT_EQ(again.outcome, TickOutcome::Finished);
    EXPECT_FALSE(IndexIsStale(e.collection, 5));
    // ZATUIDX1.KRN is gone and a refresh does not bring it back; rewriting the one file left is
    // enough to end the stale state and remove the mark.
    EXPECT_FALSE(std::filesystem::exists(IndexStaleMarkPath(c.dir.path(), 5)));
}

// Every file named like an index file is complete: its count line and then
// exactly that many lines.
void ExpectOnlyCompleteIndexFiles(const std::string& dir) {
    for (const std::string& name : IndexNames(dir)) {
        // The two are joined as they stand, so `dir` must end with a slash.
        const std::string bytes = ReadFileBytes(dir + name);
        SCOPED_TRACE(name);
        if (name.find(".KRN.") != std::string::npos) continue;  // a temporary file the kill left
        // atoi stops at the line end, so this is the count line alone. A count of 100 asks for 101
        // line ends, its own included.
        const int count = std::atoi(bytes.c_str());
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), count + 1);
        EXPECT_TRUE(bytes.ends_with("\r\n"));
    }
}

TEST(IndexBuilder, AFullDiskShowsTheMessageAndLeavesNoIncompleteFile) {
    TestCollection c;
    std::vector<std::string> records;
    // Each line is 79 + 1 = 80 bytes and needs 82 with its line end. One data file's 100 records
    // make 8200 bytes, already more than the 8000 allowed below.
    for (int s = 0; s < 100; ++s) records.push_back(MakeRecord(0, {std::string(79, 'a') + std::to_string(s % 10)}));
    for (int f = 0; f < 3; ++f) c.WriteDataFile(0, f, records);
    const auto before = DirectoryFiles(c.dir.path());

    for (BuildMode mode : {BuildMode::PlanMode, BuildMode::RefreshMode}) {
        SCOPED_TRACE(mode == BuildMode::PlanMode ? "plan" : "refresh");
        // The limit and the ignored signal would outlast the build, so they are set in a child.
        // Its BuildResult is out of the parent's reach; only the exit code comes back.
        const int status = InChild([&] {
            Engine& e = c.Start(0);
            // A write past the limit raises SIGXFSZ, which by default ends the process. Ignored,
            // it lets the write fail with EFBIG, an error the builder has to handle as on a full
            // disk.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{8000, 8000};
            setrlimit(RLIMIT_FSIZE, &limit);
            BuildResult result;
            const IndexPlan plan = PlanOf({{0, 1}});
            // A refresh rewrites only what exists, so it needs this file to have anything to fail
            // on.
            if (mode == BuildMode::RefreshMode) WriteFileBytes(c.dir.File("EIGAIDX1.KRN"), "1\r\nx\r\n");
            RunBuild(e, mode, plan, result);
            const auto messages = result.ui.Messages();
            const bool ok = result.outcome == TickOutcome::Failed && messages.size() == 1 &&
                            messages[0].text == Sjis("ディスクへ書き込めません、処理を中止します.") &&
                            messages[0].caption == Sjis("インデックス作成") &&
                            messages[0].icon == MessageIcon::Exclamation &&
                            messages[0].buttons == MessageButtons::Ok &&
                            messages[0].owner == MessageOwner::Progress && result.ticks == 1;
            return ok ? 0 : 1;
        });
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the child saw the wrong outcome";
        auto after = DirectoryFiles(c.dir.path());
        EXPECT_FALSE(after.contains("EIGAIDX1.KRN")) << "a refresh that fails leaves no stale file either";
        EXPECT_EQ(after, before) << "data files untouched, no index or temporary file added";
        std::remove(c.dir.File("EIGAIDX1.KRN").c_str());
    }
}

TEST(IndexBuilder, AKillDuringABuildLeavesNoIncompleteIndexFile) {
    TestCollection c;
    for (int f = 0; f < 4; ++f) c.WriteDataFile(0, f);
    // Complete in itself, 100 lines behind a count of 100, so it passes the completeness check
    // when a kill leaves it untouched.
    std::string stale = "100\r\n";
    for (int i = 0; i < 100; ++i) stale += "OLD\r\n";
    const auto dataFiles = DirectoryFiles(c.dir.path());

    // Kill points: the n-th progress text. In the plan, text 1 starts field 0,
    // texts 2 to 5 come before each of its four data files, text 6 starts
    // field 1, and so on; the refresh rewrites only EIGAIDX3.KRN.
    for (std::size_t killAt : {1U, 2U, 3U, 5U, 6U, 8U, 12U, 13U, 16U, 17U}) {
        for (BuildMode mode : {BuildMode::PlanMode, BuildMode::RefreshMode}) {
            SCOPED_TRACE("kill at text " + std::to_string(killAt) + (mode == BuildMode::PlanMode ? " plan" : " refresh"));
            // Each round starts from the data files and the old third index. The map is a
            // snapshot, so files can be removed while it is walked.
            for (const auto& [name, bytes] : DirectoryFiles(c.dir.path()))
                if (!dataFiles.contains(name)) std::remove(c.dir.File(name).c_str());
            WriteFileBytes(c.dir.File("EIGAIDX3.KRN"), stale);

            const int status = InChild([&] {
                Engine& e = c.Start(0);
                BuildResult result;
                result.progress.onText = [killAt](std::size_t count) {
                    // SIGKILL cannot be caught: no destructor or cleanup runs, and the parent
                    // finds the disk as it is at this moment.
                    if (count == killAt) kill(getpid(), SIGKILL);
                };
                RunBuild(e, mode, PlanOf({{0, 1}, {0, 2}, {0, 3}, {0, 7}}), result);
                return 0;
            });
            // A refresh shows fewer texts: then the child ends the build.
            ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
            ExpectOnlyCompleteIndexFiles(c.dir.path());
            const std::string third = ReadFileBytes(c.dir.File("EIGAIDX3.KRN"));
            // The plan keeps this file because it exists; a refresh replaces it. The new one
            // begins with 4 * 100 and an empty line, since the fillers leave field 3 empty.
            EXPECT_TRUE(third == stale || third.starts_with("400\r\n\r\n")) << "old or new, never in between";
            for (const auto& [name, bytes] : dataFiles) EXPECT_EQ(ReadFileBytes(c.dir.File(name)), bytes);
            Collection scanned;
            scanned.dataDir = c.dir.path();
            ScanCollection(scanned);
            EXPECT_EQ(scanned.categoryCounts[0], 400) << "leftovers never count as data files";
        }
    }
}

}  // namespace
}  // namespace karuno
