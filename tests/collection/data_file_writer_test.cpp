/*
 * Builds COOK data files in a temporary folder, changes them through PutRecord, EmptySlot,
 * AddRecords or a DataFileChange, and compares what is on disk with files built by CookFile. A
 * change to a record names the text it expects to find there, is staged while the change holds the
 * writers' lock, and reaches the files at the commit. Forked children play other writers, or a
 * process killed midway. They report by exit status and leave through _exit, which runs none of
 * the destructors and exit handlers copied from the parent.
 */
#include "collection/data_file_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "collection/data_file_bytes.h"
#include "collection/index_stale_mark.h"
#include "tests/support/temp_dir.h"

namespace karuno {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

constexpr int Cook = 4;  // three field lines

// A title and two blank lines make up the three fields a COOK record needs; a comment follows
// after one more blank line. Rec("a") is the title line, two blank lines and the end line "---",
// 12 bytes with their CRLFs.
std::string Rec(const std::string& title, const std::string& comment = "") {
    std::vector<std::string> lines{title, "", ""};
    if (!comment.empty()) lines.insert(lines.end(), {"", comment});
    return datafile::RecordText(lines);
}

// A COOK data file: the given records, then empty ones up to 100.
std::string CookFile(std::vector<std::string> records) {
    while (records.size() < SlotsPerFile) records.push_back(datafile::EmptyRecordText(Cook));
    return datafile::BuildDataFile(records);
}

std::string Path(const TempDir& dir, int n) { return DataFilePath(dir.path(), Cook, n); }

// A failed read is reported with EXPECT, since gtest's ASSERT macros need a function returning
// void. The "?" then makes the caller's comparison fail as well, without reading an empty
// optional.
std::string RecordOf(const TempDir& dir, int n, int slot) {
    std::string problem;
    auto text = ReadRecordText(dir.path(), Cook, {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(slot)}, problem);
    EXPECT_TRUE(text) << problem;
    return text.value_or("?");
}

// Every name in the folder but the lock file and the stale mark.
std::vector<std::string> Names(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename();
        if (name != ".karuno.lock" && name != ".COOKIDX.stale") names.push_back(name);
    }
    // directory_iterator promises no order, so the names are sorted before they are compared with
    // a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Gives 0 when the file cannot be looked up. A test that wants to see a changed inode must
// therefore also check that the file is there, as the byte comparison does.
ino_t Inode(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(DataFileWriter, PutReplacesOneRecordAndKeepsTheRest) {
    TempDir dir;
    WriteFileBytes(Path(dir, 0), CookFile({Rec("a"), Rec("b"), Rec("c")}));
    // A mode that a newly made file would hardly get by itself, so the check after the write shows
    // that it was carried over from the old file.
    std::filesystem::permissions(Path(dir, 0), std::filesystem::perms(0640));
    const ino_t before = Inode(Path(dir, 0));

    // The new text is longer than the old one, so the records behind slot 1 move and their offsets
    // must move with them. Reading back slots 2 and 99 goes through those offsets.
    const DataFileWriteResult result = PutRecord(dir.path(), Cook, {0, 1}, Rec("b"), Rec("bee", "longer now"));
    ASSERT_TRUE(result.written) << result.problem;
    EXPECT_EQ(RecordOf(dir, 0, 0), Rec("a"));
    EXPECT_EQ(RecordOf(dir, 0, 1), Rec("bee", "longer now"));
    EXPECT_EQ(RecordOf(dir, 0, 2), Rec("c"));
    EXPECT_EQ(RecordOf(dir, 0, 99), datafile::EmptyRecordText(Cook));
    EXPECT_EQ(ReadFileBytes(Path(dir, 0)), CookFile({Rec("a"), Rec("bee", "longer now"), Rec("c")}));
    EXPECT_EQ(std::filesystem::status(Path(dir, 0)).permissions(), std::filesystem::perms(0640));
    EXPECT_NE(Inode(Path(dir, 0)), before);  // caches keyed by identity see the change
    EXPECT_TRUE(IndexStaleMarkSet(dir.path(), Cook));
    EXPECT_EQ(Names(dir), std::vector<std::string>{"COOK0000.KRN"});
}

TEST(DataFileWriter, ARecordChangedMeanwhileIsNeverOverwritten) {
    TempDir dir;
    const std::string file = CookFile({Rec("a"), Rec("b, as another writer stored it")});
    WriteFileBytes(Path(dir, 0), file);
    // Both ways of changing a record expect Rec("b") while slot 1 holds a longer title. The second
    // pass can use the same file only because the first left it untouched.
    for (bool empty : {false, true}) {
        const DataFileWriteResult result = empty ? EmptySlot(dir.path(), Cook, {0, 1}, Rec("b"))
                                                 : PutRecord(dir.path(), Cook, {0, 1}, Rec("b"), Rec("mine"));
        EXPECT_EQ(result.outcome, StageOutcome::RecordChanged);
        EXPECT_FALSE(result.written);
        EXPECT_NE(result.problem.find("COOK 0001 was changed by another writer"), std::string::npos) << result.problem;
        EXPECT_EQ(ReadFileBytes(Path(dir, 0)), file);
    }
    // A written change sets this mark, as the test above shows; a refused one must not, since no
    // record has changed.
    EXPECT_FALSE(IndexStaleMarkSet(dir.path(), Cook));
}

// File 3 has 98 free slots: slot 1 and slots 3 to 99. Of the 99 new records, index 0 goes to slot
// 1, index 1 to slot 3 and index 97 to slot 99; index 98 no longer fits and opens file 4 at slot
// 0. Numbers 1 and 2 belong to no file, yet these gaps are not filled, because adding goes on from
// the highest number.
TEST(DataFileWriter, AddFillsTheLastFilesFreeSlotsThenBeginsANewFile) {
    TempDir dir;
    std::vector<std::string> full;
    // Every slot gets a title, so CookFile has nothing to pad and file 0 has no room.
    for (int i = 0; i < SlotsPerFile; ++i) full.push_back(Rec("old" + std::to_string(i)));
    WriteFileBytes(Path(dir, 0), CookFile(full));
    // The last file has an emptied slot in its middle and empty ones at its end.
    WriteFileBytes(Path(dir, 3), CookFile({Rec("x"), datafile::EmptyRecordText(Cook), Rec("y")}));
    const std::string first = ReadFileBytes(Path(dir, 0));

    std::vector<std::string> texts;
    for (int i = 0; i < 99; ++i) texts.push_back(Rec("new" + std::to_string(i)));
    const DataFileWriteResult result = AddRecords(dir.path(), Cook, texts);
    ASSERT_TRUE(result.written) << result.problem;
    ASSERT_EQ(result.placed.size(), 99u);
    EXPECT_EQ(result.placed[0].fileNumber, 3);
    EXPECT_EQ(result.placed[0].slot, 1);
    EXPECT_EQ(result.placed[1].slot, 3);
    EXPECT_EQ(result.placed[97].fileNumber, 3);
    EXPECT_EQ(result.placed[97].slot, 99);
    EXPECT_EQ(result.placed[98].fileNumber, 4);
    EXPECT_EQ(result.placed[98].slot, 0);
    EXPECT_EQ(RecordOf(dir, 3, 0), Rec("x"));
    EXPECT_EQ(RecordOf(dir, 3, 1), Rec("new0"));
    EXPECT_EQ(RecordOf(dir, 3, 2), Rec("y"));
    EXPECT_EQ(RecordOf(dir, 4, 0), Rec("new98"));
    EXPECT_EQ(ReadFileBytes(Path(dir, 4)), CookFile({Rec("new98")}));
    EXPECT_EQ(ReadFileBytes(Path(dir, 0)), first);
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"COOK0000.KRN", "COOK0003.KRN", "COOK0004.KRN"}));
}

TEST(DataFileWriter, AddToACategoryWithoutFilesMakesItsFirstFile) {
    TempDir dir;
    const DataFileWriteResult result = AddRecords(dir.path(), Cook, {Rec("first")});
    ASSERT_TRUE(result.written) << result.problem;
    EXPECT_EQ(ReadFileBytes(Path(dir, 0)), CookFile({Rec("first")}));
}

TEST(DataFileWriter, AnEmptiedSlotIsFreeForTheNextRecord) {
    TempDir dir;
    WriteFileBytes(Path(dir, 0), CookFile({Rec("a"), Rec("b"), Rec("c")}));
    // Emptying leaves an empty record in place instead of closing the gap, so c keeps slot 2 and
    // references to it stay valid.
    ASSERT_TRUE(EmptySlot(dir.path(), Cook, {0, 1}, Rec("b")).written);
    EXPECT_TRUE(datafile::IsEmptyRecord(RecordOf(dir, 0, 1)));
    const DataFileWriteResult added = AddRecords(dir.path(), Cook, {Rec("d")});
    ASSERT_EQ(added.placed.size(), 1u);
    EXPECT_EQ(added.placed[0].slot, 1);
    EXPECT_EQ(ReadFileBytes(Path(dir, 0)), CookFile({Rec("a"), Rec("d"), Rec("c")}));
}

TEST(DataFileWriter, OneChangeWritesSeveralFilesTogether) {
    TempDir dir;
    WriteFileBytes(Path(dir, 0), CookFile({Rec("a")}));
    WriteFileBytes(Path(dir, 1), CookFile({Rec("b")}));
    // The change tries for the lock as it is constructed. IsHeld comes first because a change
    // without the lock refuses its steps.
    DataFileChange change(dir.path(), Cook);
    ASSERT_TRUE(change.IsHeld());
    ASSERT_EQ(change.Put({0, 0}, Rec("a"), Rec("a2")), StageOutcome::Staged);
    ASSERT_EQ(change.Record({0, 0}), Rec("a2"));  // the change sees what it staged
    // This goes to file 1, the last one, where slot 0 holds b and slot 1 is free, so the change
    // now covers two files.
    ASSERT_TRUE(change.Add(Rec("c")));
    // A refused step stages nothing and leaves the rest of the change as it was.
    EXPECT_EQ(change.Put({1, 0}, Rec("not what it holds"), Rec("b2")), StageOutcome::RecordChanged);
    ASSERT_TRUE(change.Commit()) << change.Problem();
    EXPECT_EQ(change.WrittenFiles(), (std::vector<std::string>{Path(dir, 0), Path(dir, 1)}));
    EXPECT_EQ(ReadFileBytes(Path(dir, 0)), CookFile({Rec("a2")}));
    EXPECT_EQ(ReadFileBytes(Path(dir, 1)), CookFile({Rec("b"), Rec("c")}));
}

TEST(DataFileWriter, RefusedChangesLeaveEveryFileAlone) {
    // An empty file field means that no COOK0000.KRN is written and the folder starts empty. The
    // problem field is only a part of the message looked for.
    struct Case {
        const char* name;
        std::string file;  // COOK0000.KRN
        RecordRef ref;
        std::string expected, text;
        const char* problem;
    };
    std::string descending = CookFile({Rec("a"), Rec("b")});
    // The table's fields are 8 bytes wide, so these 16 bytes replace the first two offsets and
    // keep the file's length. With 900 before 801, slot 0 would begin behind slot 1.
    descending.replace(0, 16, std::string("900     ") + "801     ");
    // Where the new text is at fault, expected is what the slot really holds, so the refusal comes
    // from the text and not from a mismatch, which would give RecordChanged. The NUL case passes
    // its length, 13, because a string made from the literal alone would end at the zero byte.
    const std::vector<Case> cases = {
        {"a damaged table", descending, {0, 1}, Rec("a"), Rec("z"), "offset table is damaged"},
        {"no such file", "", {5, 0}, "", Rec("z"), "COOK0005.KRN does not exist"},
        {"no such slot", CookFile({}), {0, 100}, "", Rec("z"), "no such record"},
        {"too few fields", CookFile({Rec("a")}), {0, 0}, Rec("a"), "x\r\n---\r\n", "COOK records have 3 field lines"},
        {"an end line inside", CookFile({Rec("a")}), {0, 0}, Rec("a"), "a\r\n---\r\nb\r\n---\r\n", "line 2 begins with"},
        {"no end line", CookFile({Rec("a")}), {0, 0}, Rec("a"), "a\r\nb\r\nc\r\n", "does not end with an end line"},
        {"a bare LF", CookFile({Rec("a")}), {0, 0}, Rec("a"), "a\nb\r\n\r\n\r\n---\r\n", "not part of a line end"},
        {"a NUL", CookFile({Rec("a")}), {0, 0}, Rec("a"), std::string("a\0\r\n\r\n\r\n---\r\n", 13), "a NUL"},
        {"too long", CookFile({Rec("a")}), {0, 0}, Rec("a"), Rec(std::string(WindowSize, 'x')), "must stay below"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (!c.file.empty()) WriteFileBytes(Path(dir, 0), c.file);
        const DataFileWriteResult result = PutRecord(dir.path(), Cook, c.ref, c.expected, c.text);
        EXPECT_EQ(result.outcome, StageOutcome::Refused);
        EXPECT_NE(result.problem.find(c.problem), std::string::npos) << result.problem;
        if (!c.file.empty()) {
            EXPECT_EQ(ReadFileBytes(Path(dir, 0)), c.file);
        }
        // Neither a temporary file nor, for the missing COOK0005.KRN, a new data file may be left
        // behind.
        EXPECT_EQ(Names(dir), c.file.empty() ? std::vector<std::string>{} : std::vector<std::string>{"COOK0000.KRN"});
    }
}

TEST(DataFileWriter, ALinkIsReplacedByAFileAndItsTargetLeftAlone) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("elsewhere"));
    const std::string target = dir.File("elsewhere/cook.krn");
    const std::string old = CookFile({Rec("a")});
    WriteFileBytes(target, old);
    std::filesystem::create_symlink(target, Path(dir, 0));
    // The new file takes the link's place in the folder instead of being written through it. From
    // then on the two part ways: the data file's name leads to b, and the former target keeps a.
    ASSERT_TRUE(PutRecord(dir.path(), Cook, {0, 0}, Rec("a"), Rec("b")).written);
    EXPECT_FALSE(std::filesystem::is_symlink(Path(dir, 0)));
    EXPECT_EQ(ReadFileBytes(Path(dir, 0)), CookFile({Rec("b")}));
    EXPECT_EQ(ReadFileBytes(target), old);
}

TEST(DataFileWriter, ALockHeldElsewhereRefusesTheChange) {
    TempDir dir;
    WriteFileBytes(Path(dir, 0), CookFile({Rec("a")}));
    // This lock is asked for by the path of a data file and the change below by folder and
    // category, yet both must meet at the same lock.
    WriterLock other(Path(dir, 0));
    ASSERT_TRUE(other.IsHeld());
    pid_t pid = ::fork();
    // A gtest failure in the child would stay in its own copy of memory, so the exit status
    // carries the verdict: 0 only if the lock was not obtained and Put was refused. The wait of 50
    // ms keeps that refusal quick.
    if (pid == 0) {
        DataFileChange change(dir.path(), Cook, std::chrono::milliseconds(50));
        ::_exit(!change.IsHeld() && change.Put({0, 0}, Rec("a"), Rec("b")) == StageOutcome::Refused ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadFileBytes(Path(dir, 0)), CookFile({Rec("a")}));
}

// A change that fails, or is killed, at any point leaves every file either
// as it was or as the change makes it, and no temporary file behind once
// the next change has run.
TEST(DataFileWriter, AFailureOrKillAtEachPointLeavesTheOldFilesOrTheNewOnes) {
    constexpr DataFileWritePoint Points[] = {DataFileWritePoint::Written, DataFileWritePoint::Marked,
                                             DataFileWritePoint::Committed};
    const std::string before0 = CookFile({Rec("a")});
    const std::string after0 = CookFile({Rec("a2")});
    std::vector<std::string> full;
    // File 1 is the last one and full, which forces Add to begin file 2. The change thus replaces
    // one file and makes another, and a half-done commit would show as one without the other.
    for (int i = 0; i < SlotsPerFile; ++i) full.push_back(Rec("f" + std::to_string(i)));
    const std::string before1 = CookFile(full);
    // What Put and Add return is not looked at here, as the files on disk decide. An empty point
    // sets no interruption, which is how the follow-up change runs.
    auto change = [](const TempDir& dir, std::function<bool(DataFileWritePoint)> point) {
        DataFileChange c(dir.path(), Cook);
        c.writePoint = std::move(point);
        c.Put({0, 0}, Rec("a"), Rec("a2"));
        c.Add(Rec("new"));  // into a new COOK0002.KRN
        return c.Commit();
    };
    for (DataFileWritePoint point : Points) {
        for (bool kill : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(point)) + (kill ? " killed" : " failed"));
            TempDir dir;
            WriteFileBytes(Path(dir, 0), before0);
            WriteFileBytes(Path(dir, 1), before1);
            // Returning false makes the commit fail at that point. For a kill, SIGKILL ends the
            // process there, so no destructor can tidy up. The loop variable kill hides the
            // function of the same name, hence the :: in the call.
            auto at = [point, kill](DataFileWritePoint reached) {
                if (reached == point && kill) ::kill(::getpid(), SIGKILL);
                return reached != point;
            };
            bool committed = false;
            if (kill) {
                pid_t pid = ::fork();
                if (pid == 0) {
                    change(dir, at);
                    ::_exit(0);
                }
                int status = 0;
                ::waitpid(pid, &status, 0);
                // An ordinary exit would mean that the child never reached the point, and the case
                // would have tested nothing.
                ASSERT_TRUE(WIFSIGNALED(status)) << "the kill did not interrupt the change";
                // A killed child returns no result, so it is derived from the point: at Committed
                // the new files are already in place, at the earlier points they are not.
                committed = point == DataFileWritePoint::Committed;
            } else {
                committed = change(dir, at);
                // A false answer at Committed comes too late to undo the change, so Commit still
                // reports success.
                EXPECT_EQ(committed, point == DataFileWritePoint::Committed);
            }
            EXPECT_EQ(ReadFileBytes(Path(dir, 0)), committed ? after0 : before0);
            EXPECT_EQ(std::filesystem::exists(Path(dir, 2)), committed);
            EXPECT_EQ(ReadFileBytes(Path(dir, 1)), before1);
            // After a commit slot 0 holds a2, and a second run would no longer find the a it
            // expects, so only interrupted changes are run again.
            if (committed) continue;
            // The next change removes what a killed one left, and succeeds.
            EXPECT_TRUE(change(dir, {}));
            EXPECT_EQ(ReadFileBytes(Path(dir, 0)), after0);
            EXPECT_EQ(ReadFileBytes(Path(dir, 2)), CookFile({Rec("new")}));
            EXPECT_EQ(Names(dir), (std::vector<std::string>{"COOK0000.KRN", "COOK0001.KRN", "COOK0002.KRN"}));
        }
    }
}

// Writers in several processes, each changing records by reading them and
// putting them back only while they are unchanged (retrying when another
// writer came first): every change of every writer is in the file.
TEST(DataFileWriter, ConcurrentWritersLoseNoChange) {
    // The shared title collects 4 times 15 marks. One writer's marks take 10 times 5 and 5 times 6
    // characters, 80 in all, so the title ends at 6 + 320 = 326 characters. Raising either number
    // brings it nearer to the size limit of a record, and more writers also need more slots from
    // 10 upwards.
    constexpr int Writers = 4;
    constexpr int Rounds = 15;
    TempDir dir;
    WriteFileBytes(Path(dir, 0), CookFile({Rec("shared")}));
    std::vector<pid_t> children;
    for (int w = 0; w < Writers; ++w) {
        pid_t pid = ::fork();
        if (pid == 0) {
            bool ok = true;
            for (int i = 0; i < Rounds && ok; ++i) {
                // One record all writers change, one of each writer's own.
                const std::string mark = "w" + std::to_string(w) + "." + std::to_string(i) + ";";
                const RecordRef shared{0, 0};
                // Slots 10 to 13 start out empty, so a writer's first put there expects the text
                // of an empty record.
                const RecordRef own{0, static_cast<std::uint8_t>(10 + w)};
                for (RecordRef ref : {shared, own}) {
                    for (;;) {
                        std::string problem;
                        // The text read here is both the source of the title and the expected text
                        // of the put. If another writer stores its mark between the two calls, the
                        // put gives RecordChanged and the next pass starts from the newer text, so
                        // that mark is kept.
                        const std::string read = ReadRecordText(dir.path(), Cook, ref, problem).value_or("");
                        std::string title = read.empty() || datafile::IsEmptyRecord(read) ? "" : read.substr(0, read.find("\r\n"));
                        const DataFileWriteResult result = PutRecord(dir.path(), Cook, ref, read, Rec(title + mark));
                        if (result.written) break;
                        // Another writer came first, or held the lock past the
                        // wait on a loaded machine: read again and retry.
                        const bool waited = result.problem.find("holds this lock") != std::string::npos;
                        // Any other refusal could repeat without end, so it gives up. The break
                        // leaves only the retry loop; the cleared ok stops the rounds and makes
                        // the exit status 1.
                        if (result.outcome != StageOutcome::RecordChanged && !waited) {
                            ok = false;
                            break;
                        }
                    }
                }
            }
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string shared = RecordOf(dir, 0, 0);
    for (int w = 0; w < Writers; ++w) {
        const std::string own = RecordOf(dir, 0, 10 + w);
        for (int i = 0; i < Rounds; ++i) {
            // The semicolon closes a mark: without it, a search for w1.1 would also be met by
            // w1.10, and a lost change could go unseen.
            const std::string mark = "w" + std::to_string(w) + "." + std::to_string(i) + ";";
            EXPECT_NE(shared.find(mark), std::string::npos) << mark;
            EXPECT_NE(own.find(mark), std::string::npos) << mark;
        }
    }
    EXPECT_EQ(Names(dir), std::vector<std::string>{"COOK0000.KRN"});
}

}  // namespace
}  // namespace karuno
