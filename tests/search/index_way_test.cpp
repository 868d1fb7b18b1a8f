// The index way of the condition search against the data way on records
// whose bytes a text stream would misread, and the way chosen when index
// files cannot be trusted.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>

#include "browse/searches.h"
#include "indexing/index_builder.h"
#include "tests/search/collection_fixture.h"
#include "tests/support/child_process.h"

namespace karuno {
namespace {

using testing::Hits;
using testing::MakeRecord;
using testing::RecordingUi;
using testing::TestCollection;
using Serials = std::vector<std::pair<int, int>>;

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
        EXPECT_EQ(ConditionSearchUsesIndex(e.collection, e.curCategory, e.conditions), index);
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

// 雑学 records named after their place: title "F<file>S<slot>", kind
// "K<file>S<slot>".
std::vector<std::string> NamedRecords(int fileNumber) {
    std::vector<std::string> records;
    for (int s = 0; s < SlotsPerFile; ++s) {
        const std::string place = std::to_string(fileNumber) + "S" + std::to_string(s);
        records.push_back(MakeRecord(5, {"F" + place, "K" + place}));
    }
    return records;
}

// The hits of "F<file>S<slot>" in NamedRecords: the slot and the ten slots
// whose number continues it.
Serials NamedHits(int fileNumber, int slot) {
    Serials hits = {{fileNumber, slot}};
    for (int s = slot * 10; s < slot * 10 + 10 && s < SlotsPerFile; ++s)
        if (s != slot) hits.emplace_back(fileNumber, s);
    return hits;
}

Serials Search(Engine& engine, int slot, const std::string& pattern, UserInterface& ui) {
    engine.conditions.Clear();
    engine.conditions.SetSlot(slot, pattern.c_str());
    EXPECT_TRUE(RunConditionSearch(engine, ui));
    return Hits(engine.hits);
}

class NoProgress : public IndexProgress {
public:
    void ShowProgress(std::string_view) override {}
};

TEST(IndexWay, ARefreshThatFailsLeavesNoStaleIndexForTheSearches) {
    TestCollection c;
    c.WriteDataFile(5, 0, NamedRecords(0));
    c.WriteDataFile(5, 2, NamedRecords(2));
    c.Start(5);
    testing::BuildAllIndexes(c.engine, 5);
    c.WriteDataFile(5, 1, NamedRecords(1));

    // The refresh of the new count runs out of disk at its first file.
    const int status = testing::InChild([&] {
        Engine e;
        StartEngine(e, c.dir.path());
        e.curCategory = 5;
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        IndexBuilder builder;
        BeginIndexBuild(builder, BuildMode::RefreshMode, 5);
        RecordingUi ui;
        NoProgress progress;
        TickOutcome outcome;
        while ((outcome = IndexBuildTick(builder, e.collection, IndexPlan{}, ui, progress)) == TickOutcome::Continue) {
        }
        return outcome == TickOutcome::Failed && ui.Messages().size() == 1 ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the refresh must fail on the full disk";
    EXPECT_FALSE(std::filesystem::exists(c.dir.File("ZATUIDX1.KRN"))) << "the file being written is gone";

    Engine& e = c.Start(5);
    RecordingUi ui;
    // The title has no index file now; the kind's file is still the stale one.
    EXPECT_EQ(Search(e, 0, "F2S5", ui), NamedHits(2, 5));
    EXPECT_FALSE(e.lastSearchThroughIndex);
    EXPECT_EQ(Search(e, 1, "K2S7", ui), NamedHits(2, 7));
    EXPECT_FALSE(e.lastSearchThroughIndex) << "a stale index file is never read";
    EXPECT_EQ(Search(e, 1, "K1S3", ui), NamedHits(1, 3));
}

// A stand-in for the windows that does something to the collection between
// the choice of the way and the search itself (the wait cursor comes
// between the two).
class ChangingUi : public RecordingUi {
public:
    std::function<void()> onWaitCursor;
    void ShowWaitCursor() override {
        RecordingUi::ShowWaitCursor();
        if (onWaitCursor) onWaitCursor();
    }
};

TEST(IndexWay, AnIndexFileThatGoesOrChangesDuringTheSearchLeavesItToTheDataFiles) {
    const struct {
        const char* name;
        std::function<void(const std::string& file)> change;
    } cases[] = {
        {"deleted", [](const std::string& file) { std::filesystem::remove(file); }},
        {"replaced by a directory",
         [](const std::string& file) {
             std::filesystem::remove(file);
             std::filesystem::create_directories(file + "/inside");
         }},
        {"replaced by a stale file", [](const std::string& file) { testing::WriteFileBytes(file, "100\r\n"); }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TestCollection c;
        c.WriteDataFile(5, 0, NamedRecords(0));
        c.WriteDataFile(5, 3, NamedRecords(3));
        Engine& e = c.Start(5);
        testing::BuildAllIndexes(e, 5);
        ChangingUi ui;
        EXPECT_EQ(Search(e, 0, "F3S4", ui), NamedHits(3, 4));
        EXPECT_TRUE(e.lastSearchThroughIndex);

        ui.onWaitCursor = [&] { testCase.change(c.dir.File("ZATUIDX1.KRN")); };
        e.conditions.SetSlot(0, "F3S4");
        ASSERT_TRUE(ConditionSearchUsesIndex(e.collection, e.curCategory, e.conditions));
        EXPECT_EQ(Search(e, 0, "F3S4", ui), NamedHits(3, 4));
        EXPECT_FALSE(e.lastSearchThroughIndex);
        EXPECT_EQ(e.view.totalCount, 400) << "the data-file way counted to the last file";
    }
}

TEST(IndexWay, AnIndexFileThatCannotBeReadLeavesItToTheDataFiles) {
    TestCollection c;
    c.WriteDataFile(5, 0, NamedRecords(0));
    c.WriteDataFile(5, 1, NamedRecords(1));
    testing::BuildAllIndexes(c.Start(5), 5);
    ::chmod(c.dir.path().c_str(), 0755);
    ::chmod(c.dir.File("ZATUIDX1.KRN").c_str(), 0);

    const int status = testing::AsUnprivilegedUser([&] {
        Engine e;
        StartEngine(e, c.dir.path());
        e.curCategory = 5;
        RecordingUi ui;
        e.conditions.SetSlot(0, "F1S2");
        const bool choseIndex = ConditionSearchUsesIndex(e.collection, e.curCategory, e.conditions);
        const bool found = Search(e, 0, "F1S2", ui) == NamedHits(1, 2);
        return !choseIndex && found && !e.lastSearchThroughIndex ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == testing::CannotDropRights) GTEST_SKIP() << "cannot run as an unprivileged user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the unreadable index file must leave the search to the data files";
}

}  // namespace
}  // namespace karuno
