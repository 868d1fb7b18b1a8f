/*
 * Checks the journal of earlier versions that record and memo writers leave behind: what is kept,
 * under which ids, how the journal is bounded, and when it is read in part or refused. Each test
 * builds a Fixture, which points XDG_STATE_HOME at a temporary folder, so the journal lands there
 * and not in the user's own state folder. Entries go in through the real writers (PutRecord,
 * AddRecords, SaveMemo) or straight through KeepEarlierVersions, and come back through
 * ReadHistory. Between the two, some tests alter the journal's bytes, mode or place.
 */
#include "collection/change_history.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "collection/data_file_bytes.h"
#include "collection/data_file_writer.h"
#include "collection/memo_store.h"
#include "tests/collection/collection_fixtures.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"

namespace karuno {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

constexpr int Cook = 4;

// A collection folder and a state home of its own for one test.
struct Fixture {
    TempDir collection;
    TempDir state;
    // The journal's path depends on this variable, so the Fixture must exist before the first
    // write. It is set for the whole process; a Fixture made later points it at its own folder.
    Fixture() { ::setenv("XDG_STATE_HOME", state.path().c_str(), 1); }
    std::string Journal() const { return HistoryJournalPath(collection.path()).value_or(""); }
    // Also expects that reading raised no problem, so it suits only journals that should be
    // accepted; a test that awaits a refusal calls ReadHistory itself.
    std::vector<HistoryEntry> Read() const {
        std::string problem;
        auto entries = ReadHistory(collection.path(), problem);
        EXPECT_EQ(problem, "");
        return entries;
    }
};

std::string Rec(const std::string& title) { return datafile::RecordText({title, "", ""}); }

// Uses lstat, so a link would show its own mode and not its target's. A missing file gives 0,
// which equals none of the modes expected below.
mode_t Mode(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

TEST(ChangeHistory, EveryWriterKeepsWhatItReplaces) {
    Fixture f;
    std::vector<std::string> records{Rec("a"), Rec("b")};
    // The rest of the file is filled with empty records, so slot 2 is the first free one and the
    // added record lands there.
    records.resize(SlotsPerFile, datafile::EmptyRecordText(Cook));
    WriteFileBytes(DataFilePath(f.collection.path(), Cook, 0), datafile::BuildDataFile(records));

    const DataFileWriteResult put = PutRecord(f.collection.path(), Cook, {0, 1}, Rec("b"), Rec("b2"));
    ASSERT_TRUE(put.written);
    EXPECT_EQ(put.historyIds, std::vector<std::uint64_t>{1});
    ASSERT_TRUE(AddRecords(f.collection.path(), Cook, {Rec("c")}).written);

    MemoStore memo;
    LoadMemoMap(memo, testing::CollectionIn(f.collection.path()), Cook);
    LoadMemoBlock(memo, 0);
    testing::RecordingUi ui;
    SaveMemo(memo, ui, {0, 1}, "first", true);
    SaveMemo(memo, ui, {0, 1}, "second", true);
    // Ids run on across the kinds of change: 1 for the put, 2 for the add, 3 and 4 for the two
    // memo saves.
    EXPECT_EQ(memo.historyId, 4u);
    SaveMemo(memo, ui, {0, 1}, "second", true);  // unchanged: nothing kept
    // A save that keeps nothing sets the id to 0, so the 4 of the save before it cannot be taken
    // for this one's.
    EXPECT_EQ(memo.historyId, 0u);

    const std::vector<HistoryEntry> entries = f.Read();
    ASSERT_EQ(entries.size(), 4u);
    // Each text is what stood there before the change. So "b2", the added "c" and the memo
    // "second" appear nowhere, and the first memo save keeps an empty text.
    const struct {
        HistoryKind kind;
        int slot;
        std::string text;
    } expected[] = {
        {HistoryKind::Record, 1, Rec("b")},
        {HistoryKind::Record, 2, datafile::EmptyRecordText(Cook)},  // an add undoes to the empty slot
        {HistoryKind::Memo, 1, ""},
        {HistoryKind::Memo, 1, "first"},
    };
    for (std::size_t k = 0; k < entries.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(entries[k].id, k + 1);
        EXPECT_EQ(entries[k].kind, expected[k].kind);
        EXPECT_EQ(entries[k].category, Cook);
        EXPECT_EQ(entries[k].ref.slot, expected[k].slot);
        EXPECT_EQ(entries[k].text, expected[k].text);
        EXPECT_GT(entries[k].time, 0);
    }
    EXPECT_EQ(Mode(f.Journal()), 0600u);
    // The slash that DirectoryOf leaves at the end is cut off, since lstat follows a link when the
    // path ends in one.
    EXPECT_EQ(Mode(DirectoryOf(f.Journal()).substr(0, DirectoryOf(f.Journal()).size() - 1)), 0700u);
    EXPECT_TRUE(f.Journal().starts_with(f.state.path()));
}

TEST(ChangeHistory, TheJournalKeepsItsBoundsAndAlwaysTheNewestEntry) {
    Fixture f;
    std::string problem;
    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch()).count();
    // Ten seconds past the greatest age, so the entry is too old however quickly the test runs.
    const std::int64_t old = now - HistoryMaxAge.count() - 10;
    ASSERT_TRUE(KeepEarlierVersions(f.collection.path(), {{0, old, HistoryKind::Memo, Cook, {0, 0}, "aged"}}, problem));
    ASSERT_TRUE(KeepEarlierVersions(f.collection.path(), {{0, 0, HistoryKind::Memo, Cook, {0, 1}, "recent"}}, problem));
    std::vector<HistoryEntry> entries = f.Read();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text, "recent");
    // The aged entry had taken id 1 before it was dropped; the next still gets 2, though it is
    // alone in the journal.
    EXPECT_EQ(entries[0].id, 2u);  // ids never go back

    // Large versions push the oldest out; the journal stays near its bound.
    const std::string large(40000, 'x');
    for (int k = 0; k < 120; ++k)
        ASSERT_TRUE(KeepEarlierVersions(f.collection.path(), {{0, 0, HistoryKind::Record, Cook, {1, 0}, large}}, problem))
            << problem;
    entries = f.Read();
    // The two small entries took ids 1 and 2, so the 120 large ones run from 3 to 122, the newest
    // last.
    EXPECT_EQ(entries.back().id, 122u);
    EXPECT_LT(entries.size(), 120u);
    EXPECT_LE(std::filesystem::file_size(f.Journal()), static_cast<std::uintmax_t>(HistoryMaxBytes));
}

TEST(ChangeHistory, ADamagedJournalIsReadUpToTheDamage) {
    Fixture f;
    std::string problem;
    for (const char* memo : {"one", "two", "three"})
        ASSERT_TRUE(KeepEarlierVersions(f.collection.path(), {{0, 0, HistoryKind::Memo, Cook, {0, 0}, memo}}, problem));
    const std::string whole = ReadFileBytes(f.Journal());
    const struct {
        const char* name;
        std::string bytes;
        std::size_t entries;
    } cases[] = {
        {"cut inside the last text", whole.substr(0, whole.size() - 3), 2},
        {"a size that runs past the end", [&] {
             // The text "three" is five bytes long and its size ends the line before it. rfind
             // picks that last size, and 99 then points beyond the end of the file.
             std::string b = whole;
             b.replace(b.rfind(" 5\n"), 3, " 99\n");
             return b;
         }(), 2},
        {"another first line", "karuno history 9\n" + whole.substr(whole.find('\n') + 1), 0},
        {"nothing", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(f.Journal(), c.bytes);
        ::chmod(f.Journal().c_str(), 0600);
        // Read expects no problem either: damage only shortens the history, while a wrong mode or
        // a link, tested below, is reported.
        EXPECT_EQ(f.Read().size(), c.entries);
    }
    // The next change writes it again with what could be read.
    WriteFileBytes(f.Journal(), whole.substr(0, whole.size() - 3));
    ASSERT_TRUE(KeepEarlierVersions(f.collection.path(), {{0, 0, HistoryKind::Memo, Cook, {0, 0}, "four"}}, problem));
    const std::vector<HistoryEntry> entries = f.Read();
    // "one" and "two" survived the cut and "four" joins them; what was left of "three" is gone.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries.back().text, "four");
}

TEST(ChangeHistory, AJournalOthersMayReadOrALinkIsNeverTrusted) {
    for (const char* how : {"open to others", "a link"}) {
        SCOPED_TRACE(how);
        Fixture f;
        std::string problem;
        ASSERT_TRUE(KeepEarlierVersions(f.collection.path(), {{0, 0, HistoryKind::Memo, Cook, {0, 0}, "x"}}, problem));
        if (std::string(how) == "a link") {
            const std::string elsewhere = f.state.File("elsewhere");
            // The journal is moved with its bytes and mode unchanged, so the link alone can be the
            // cause of the refusal.
            std::filesystem::rename(f.Journal(), elsewhere);
            std::filesystem::create_symlink(elsewhere, f.Journal());
        } else {
            ::chmod(f.Journal().c_str(), 0644);
        }
        ReadHistory(f.collection.path(), problem);
        EXPECT_FALSE(problem.empty());
        // Cleared so that the message from reading cannot satisfy the check on writing.
        problem.clear();
        EXPECT_FALSE(KeepEarlierVersions(f.collection.path(), {{0, 0, HistoryKind::Memo, Cook, {0, 0}, "y"}}, problem));
        EXPECT_FALSE(problem.empty());
    }
}

}  // namespace
}  // namespace karuno
