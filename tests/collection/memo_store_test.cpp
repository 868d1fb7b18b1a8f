#include "collection/memo_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/collection/collection_fixtures.h"
#include "tests/support/recording_ui.h"
#include "tests/support/sjis.h"
#include "tests/support/temp_dir.h"

namespace karuno {
namespace {

using testing::CollectionIn;
using testing::ReadFileBytes;
using testing::RecordingUi;
using testing::Sjis;
using testing::TempDir;
using testing::WriteFileBytes;

constexpr int Eiga = 0;
constexpr int Mus = 1;

// A memo file: map entries (the rest -1) and memos {block, slot, text}.
struct Memo {
    int block, slot;
    std::string text;
};
std::string MemoFileBytes(const std::vector<std::pair<int, std::int16_t>>& entries, int blocks,
                          const std::vector<Memo>& memos) {
    std::string bytes(MemoMapSize, '\xFF');
    for (auto [n, block] : entries) {
        bytes[2 * n] = static_cast<char>(block & 0xFF);
        bytes[2 * n + 1] = static_cast<char>((block >> 8) & 0xFF);
    }
    bytes.resize(MemoMapSize + static_cast<std::size_t>(MemoBlockSize) * blocks, '\0');
    for (const Memo& m : memos) bytes.replace(MemoMapSize + MemoBlockSize * m.block + MemoEntrySize * m.slot, m.text.size() + 1, m.text + '\0');
    return bytes;
}

// Compares two memo files and reports where they first differ, rather than
// printing kilobytes of bytes.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    auto diff = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                         << ", first difference at byte " << (diff.first - actual.begin());
}

void ExpectOnlyMessage(const RecordingUi& ui, const std::string& utf8) {
    auto messages = ui.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, Sjis(utf8));
    EXPECT_EQ(messages[0].caption, Sjis("エラー発生"));
    EXPECT_EQ(messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(messages[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(messages[0].owner, MessageOwner::MainWindow);
}

// The names in a directory, without the writers' lock file that saves leave.
std::vector<std::string> DirectoryNames(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        if (entry.path().string() != LockFilePath(path)) names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The memo store of a fresh start in `dir`, with category `category` open.
struct Fixture {
    explicit Fixture(const TempDir& dir, int category = Eiga) : collection(CollectionIn(dir.path())) {
        LoadMemoMap(store, collection, category);
    }
    void Save(int fileNumber, int slot, std::string_view memo, bool modified = true) {
        LoadMemoBlock(store, fileNumber);
        SaveMemo(store, ui, RecordRef{static_cast<std::uint8_t>(fileNumber), static_cast<std::uint8_t>(slot)}, memo, modified);
    }
    Collection collection;
    MemoStore store;
    RecordingUi ui;
};

TEST(MemoStore, FirstMemoCreatesTheMapAndOneBlock) {
    TempDir dir;
    Fixture f(dir);
    const mode_t umaskBefore = ::umask(022);
    f.Save(7, 12, "memo");
    ::umask(umaskBefore);
    EXPECT_EQ(std::filesystem::status(dir.File("EIGAMEMO.KRN")).permissions(), std::filesystem::perms(0644))
        << "a new file of the user";
    EXPECT_TRUE(f.ui.calls.empty());
    EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("EIGAMEMO.KRN")), MemoFileBytes({{7, 0}}, 1, {{0, 12, "memo"}})));
    EXPECT_EQ(f.store.memoMap[7], 0);
    EXPECT_EQ(MemoEntry(f.store, 12), "memo");
}

TEST(MemoStore, BlocksAreNumberedInFirstMemoOrder) {
    TempDir dir;
    Fixture f(dir);
    f.Save(7, 0, "seven");
    f.Save(2, 99, "two");
    f.Save(7, 1, "seven again");  // into the block it has
    // The map and the file's size; the bytes after each memo's NUL mean
    // nothing (a new block keeps what the block held before).
    const std::string file = ReadFileBytes(dir.File("EIGAMEMO.KRN"));
    EXPECT_EQ(file.size(), 13000u);
    EXPECT_TRUE(SameBytes(file.substr(0, MemoMapSize), MemoFileBytes({{7, 0}, {2, 1}}, 0, {})));

    Fixture reread(dir);
    LoadMemoBlock(reread.store, 7);
    EXPECT_EQ(MemoEntry(reread.store, 1), "seven again");
    LoadMemoBlock(reread.store, 2);
    EXPECT_EQ(MemoEntry(reread.store, 99), "two");
    EXPECT_EQ(MemoEntry(reread.store, 0), "");
    LoadMemoBlock(reread.store, 3);
    EXPECT_EQ(MemoEntry(reread.store, 99), "");
}

TEST(MemoStore, MemoTextIsCutTo58Bytes) {
    const std::string exact(58, 'm');
    struct Case {
        std::string memo, stored;
    } cases[] = {
        {exact, exact},
        {exact + "overflow", exact},
        {std::string(57, 'a') + "\x82\xA0", std::string(57, 'a') + "\x82"},  // the cut counts bytes
        {"", ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        Fixture f(dir);
        f.Save(0, 5, c.memo);
        EXPECT_EQ(MemoEntry(f.store, 5), c.stored);
        Fixture reread(dir);
        LoadMemoBlock(reread.store, 0);
        EXPECT_EQ(MemoEntry(reread.store, 5), c.stored);
    }
}

TEST(MemoStore, OnlyAModifiedMemoIsWritten) {
    TempDir dir;
    Fixture f(dir);
    f.Save(3, 0, "unsaved", false);
    EXPECT_FALSE(std::filesystem::exists(dir.File("EIGAMEMO.KRN")));
    EXPECT_EQ(MemoEntry(f.store, 0), "");

    f.Save(3, 0, "kept");
    f.Save(3, 0, "", false);
    EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("EIGAMEMO.KRN")), MemoFileBytes({{3, 0}}, 1, {{0, 0, "kept"}})));

    f.Save(3, 0, "");  // a cleared memo is stored
    Fixture reread(dir);
    LoadMemoBlock(reread.store, 3);
    EXPECT_EQ(MemoEntry(reread.store, 0), "");
}

TEST(MemoStore, ASaveStoresTheRecordItIsToldWhateverBlockIsShown) {
    TempDir dir;
    WriteFileBytes(dir.File("EIGAMEMO.KRN"), MemoFileBytes({{0, 0}}, 1, {{0, 2, "zero"}}));
    Fixture f(dir);
    LoadMemoBlock(f.store, 0);  // a record of data file 0 is shown
    SaveMemo(f.store, f.ui, {5, 2}, "five", true);
    EXPECT_TRUE(f.ui.calls.empty());
    EXPECT_EQ(MemoEntry(f.store, 2), "zero");  // the block shown is still data file 0's
    Fixture reread(dir);
    LoadMemoBlock(reread.store, 5);
    EXPECT_EQ(MemoEntry(reread.store, 2), "five");
    LoadMemoBlock(reread.store, 0);
    EXPECT_EQ(MemoEntry(reread.store, 2), "zero");
    // A record that names no data file or slot stores nothing.
    SaveMemo(f.store, f.ui, {}, "none", true);
    EXPECT_TRUE(f.ui.calls.empty());
}

TEST(MemoStore, EachCategoryReadsItsOwnMemoFile) {
    TempDir dir;
    WriteFileBytes(dir.File("EIGAMEMO.KRN"), MemoFileBytes({{3, 0}}, 1, {{0, 4, "eiga"}}));
    WriteFileBytes(dir.File("mus_memo.krn"), MemoFileBytes({{3, 0}}, 1, {{0, 4, "mus"}}));
    Fixture f(dir);
    LoadMemoBlock(f.store, 3);
    EXPECT_EQ(MemoEntry(f.store, 4), "eiga");
    LoadMemoMap(f.store, f.collection, Mus);
    EXPECT_EQ(f.store.memoBlockFile, 0);
    LoadMemoBlock(f.store, 3);
    EXPECT_EQ(MemoEntry(f.store, 4), "mus");

    // A save goes to the file under the spelling it has.
    SaveMemo(f.store, f.ui, {3, 5}, "more", true);
    EXPECT_FALSE(std::filesystem::exists(dir.File("MUS_MEMO.KRN")));
    EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("mus_memo.krn")), MemoFileBytes({{3, 0}}, 1, {{0, 4, "mus"}, {0, 5, "more"}})));
}

// A memo file that is a link to a file elsewhere is read through the link
// and replaced by a file of its own in the collection folder, as index
// files are: nothing outside the folder is written or cleaned up.
TEST(MemoStore, ASaveReplacesALinkAndLeavesItsTargetAlone) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("store"));
    const std::string target = dir.File("store/memos.bin");
    const std::string old = MemoFileBytes({{0, 0}}, 1, {{0, 5, "old"}});
    WriteFileBytes(target, old);
    std::filesystem::permissions(target, std::filesystem::perms(0640));
    std::filesystem::create_symlink(target, dir.File("EIGAMEMO.KRN"));
    WriteFileBytes(dir.File("store/.memos.bin.deadbeef"), "not ours");

    Fixture f(dir);
    f.Save(1, 1, "linked");
    EXPECT_TRUE(f.ui.calls.empty());
    EXPECT_FALSE(std::filesystem::is_symlink(dir.File("EIGAMEMO.KRN")));
    EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("EIGAMEMO.KRN")),
                          MemoFileBytes({{0, 0}, {1, 1}}, 2, {{0, 5, "old"}, {1, 1, "linked"}})));
    EXPECT_EQ(std::filesystem::status(dir.File("EIGAMEMO.KRN")).permissions(), std::filesystem::perms(0640));
    EXPECT_TRUE(SameBytes(ReadFileBytes(target), old));
    EXPECT_TRUE(std::filesystem::exists(dir.File("store/.memos.bin.deadbeef")));
}

// A save by root in a collection of another user keeps the memo file that
// user's, so that the owner's own saves go on working.
TEST(MemoStore, ASaveByRootKeepsTheOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
    TempDir dir;
    WriteFileBytes(dir.File("EIGAMEMO.KRN"), MemoFileBytes({}, 0, {}));
    ASSERT_EQ(::chown(dir.File("EIGAMEMO.KRN").c_str(), 65534, 65534), 0);
    std::filesystem::permissions(dir.File("EIGAMEMO.KRN"), std::filesystem::perms(0660));
    Fixture f(dir);
    f.Save(0, 0, "by root");
    EXPECT_TRUE(f.ui.calls.empty());
    struct stat info {};
    ASSERT_EQ(::stat(dir.File("EIGAMEMO.KRN").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 0660u);
}

// ---- Damaged memo files ----

TEST(MemoStore, DamagedMemoFilesReadAsEmptyMemos) {
    const std::string twoBlocks = MemoFileBytes({{0, 0}, {1, 1}}, 2, {{0, 0, "zero"}, {1, 10, "ten"}, {1, 90, "ninety"}});
    std::string longEntry = MemoFileBytes({{0, 0}}, 1, {});
    longEntry.replace(MemoMapSize, 60, std::string(60, 'L'));
    struct Case {
        const char* name;
        std::string file;
        int fileNumber;
        std::vector<std::pair<int, std::string>> memos;  // slot, memo read
    } cases[] = {
        {"intact", twoBlocks, 1, {{10, "ten"}, {90, "ninety"}, {0, ""}}},
        {"shorter than the map", twoBlocks.substr(0, 3), 0, {{0, ""}}},  // entry 0 read, block 0 absent
        {"map cut inside entry 1", twoBlocks.substr(0, 3), 1, {{10, ""}}},
        {"block past the end", twoBlocks.substr(0, 7000), 1, {{10, ""}, {90, ""}}},
        {"block cut in the middle", twoBlocks.substr(0, 7000 + 60 * 50), 1, {{10, "ten"}, {49, ""}, {90, ""}}},
        {"negative block number", MemoFileBytes({{0, -7}}, 1, {{0, 0, "orphan"}}), 0, {{0, ""}}},
        {"block number far past the end", MemoFileBytes({{0, 32767}}, 1, {{0, 0, "orphan"}}), 0, {{0, ""}}},
        {"entry without a NUL", longEntry, 0, {{0, std::string(58, 'L')}}},
        {"empty file", "", 0, {{0, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFileBytes(dir.File("EIGAMEMO.KRN"), c.file);
        Fixture f(dir);
        // A block held before must not show through.
        std::fill(f.store.memoBlock.begin(), f.store.memoBlock.end(), 'X');
        LoadMemoBlock(f.store, c.fileNumber);
        for (const auto& [slot, memo] : c.memos) EXPECT_EQ(MemoEntry(f.store, slot), memo) << slot;
    }
}

// Every memo a memo file holds, as a fresh start reads them.
std::map<std::pair<int, int>, std::string> StoredMemos(const TempDir& dir, int category = Eiga) {
    Fixture f(dir, category);
    std::map<std::pair<int, int>, std::string> memos;
    for (int n = 0; n < FilesPerCategory; ++n) {
        LoadMemoBlock(f.store, n);
        for (int s = 0; s < SlotsPerFile; ++s) {
            if (!MemoEntry(f.store, s).empty()) memos[{n, s}] = std::string(MemoEntry(f.store, s));
        }
    }
    return memos;
}

// Blocks the map names none of (left by a block write that failed) are
// not memos of any data file: a new block is one past the highest block
// the map names, and it starts empty even where it reuses such a block.
TEST(MemoStore, ANewBlockIsOnePastTheHighestBlockTheMapNames) {
    TempDir dir;
    WriteFileBytes(dir.File("EIGAMEMO.KRN"),
                   MemoFileBytes({{0, 0}}, 3, {{0, 1, "zero"}, {1, 7, "unnamed one"}, {2, 8, "unnamed two"}}));
    Fixture f(dir);
    f.Save(5, 3, "abc");
    EXPECT_TRUE(f.ui.calls.empty());
    std::string expected = MemoFileBytes({{0, 0}, {5, 1}}, 3, {{0, 1, "zero"}, {1, 3, "abc"}, {2, 8, "unnamed two"}});
    EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("EIGAMEMO.KRN")), expected));
    EXPECT_EQ(MemoEntry(f.store, 7), "");
    EXPECT_EQ(StoredMemos(dir), (std::map<std::pair<int, int>, std::string>{{{0, 1}, "zero"}, {{5, 3}, "abc"}}));
}

TEST(MemoStore, DamagedMapsStillTakeNewMemosSafely) {
    const std::string twoBlocks = MemoFileBytes({{0, 0}, {1, 1}}, 2, {{0, 0, "zero"}, {1, 10, "ten"}, {1, 11, "eleven"}});
    struct Case {
        const char* name;
        std::string file;
        int fileNumber;
        std::string after;  // the file after saving "new" in slot 3
    } cases[] = {
        // The missing bytes read as no block, and so does block 0, which
        // the file does not hold: it is written as no block.
        {"map shorter than 1000 bytes", std::string("\x00\x00", 2), 1, MemoFileBytes({{1, 0}}, 1, {{0, 3, "new"}})},
        // Writing the block alone would leave zero bytes after the short
        // map: every data file would then name block 0.
        {"short map, existing block", std::string("\x00\x00", 2), 0, MemoFileBytes({{0, 0}}, 1, {{0, 3, "new"}})},
        {"negative block number gets a new block", MemoFileBytes({{0, -7}, {1, 0}}, 1, {{0, 5, "one"}}), 0,
         MemoFileBytes({{0, 1}, {1, 0}}, 2, {{0, 5, "one"}, {1, 3, "new"}})},
        // A far block number would otherwise make a file of 196 MB.
        {"block 0x7FFF gets the block after the last", MemoFileBytes({{0, 0x7FFF}, {1, 0}}, 1, {{0, 5, "one"}}), 0,
         MemoFileBytes({{0, 1}, {1, 0}}, 2, {{0, 5, "one"}, {1, 3, "new"}})},
        {"block 0x7FFF of another data file", MemoFileBytes({{0, 0x7FFF}, {1, 0}}, 1, {{0, 5, "one"}}), 1,
         MemoFileBytes({{1, 0}}, 1, {{0, 5, "one"}, {0, 3, "new"}})},
        {"block at the end of the file", MemoFileBytes({{0, 1}, {1, 0}}, 1, {{0, 5, "one"}}), 0,
         MemoFileBytes({{0, 1}, {1, 0}}, 2, {{0, 5, "one"}, {1, 3, "new"}})},
        // The entry the end cuts reads as empty, and stays so: the new block
        // comes after the whole of the cut block.
        {"block cut inside an entry", twoBlocks.substr(0, 7000 + 60 * 11 + 4), 2,
         MemoFileBytes({{0, 0}, {1, 1}, {2, 2}}, 3, {{0, 0, "zero"}, {1, 10, "ten"}, {2, 3, "new"}})},
        {"block cut, saved into", twoBlocks.substr(0, 7000 + 60 * 11 + 4), 1,
         MemoFileBytes({{0, 0}, {1, 1}}, 2, {{0, 0, "zero"}, {1, 10, "ten"}, {1, 3, "new"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFileBytes(dir.File("EIGAMEMO.KRN"), c.file);
        auto expected = StoredMemos(dir);
        expected[{c.fileNumber, 3}] = "new";
        Fixture f(dir);
        f.Save(c.fileNumber, 3, "new");
        EXPECT_TRUE(f.ui.calls.empty());
        EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("EIGAMEMO.KRN")), c.after));
        EXPECT_EQ(StoredMemos(dir), expected) << "the file holds what was read and the new memo";
    }
}

TEST(MemoStore, AMemoFileThatCannotBeOpenedIsLeftAlone) {
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> arrange;
    } cases[] = {
        {"a directory in its place", [](const TempDir& dir) { std::filesystem::create_directory(dir.File("EIGAMEMO.KRN")); }},
        {"a broken link in its place",
         [](const TempDir& dir) { std::filesystem::create_symlink(dir.File("nowhere"), dir.File("EIGAMEMO.KRN")); }},
        {"the collection directory gone", [](const TempDir& dir) { std::filesystem::remove_all(dir.path()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Fixture f(dir);
        LoadMemoBlock(f.store, 4);
        c.arrange(dir);
        SaveMemo(f.store, f.ui, {4, 8}, "memo", true);
        ExpectOnlyMessage(f.ui, "メモファイルが開けません");
        EXPECT_EQ(f.store.memoMap[4], -1);
        EXPECT_EQ(MemoEntry(f.store, 8), "memo");  // still shown while the block is held
        if (std::filesystem::exists(dir.path())) {
            EXPECT_EQ(DirectoryNames(dir.path()).size(), 1u);
        }
    }
}

TEST(MemoStore, AReadOnlyMemoFileIsNotReplaced) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
    TempDir dir;
    const std::string file = MemoFileBytes({{0, 0}}, 1, {});
    WriteFileBytes(dir.File("EIGAMEMO.KRN"), file);
    std::filesystem::permissions(dir.File("EIGAMEMO.KRN"), std::filesystem::perms(0444));
    Fixture f(dir);
    f.Save(0, 0, "memo");
    ExpectOnlyMessage(f.ui, "メモファイルが開けません");
    EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("EIGAMEMO.KRN")), file));
}

// ---- Other writers ----

TEST(MemoStore, ASaveKeepsWhatOtherWritersStoredMeanwhile) {
    struct Case {
        const char* name;
        int otherFile, otherSlot;
    } cases[] = {
        {"a new block of another data file", 3, 7},
        {"another memo of the block held", 5, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFileBytes(dir.File("EIGAMEMO.KRN"), MemoFileBytes({{5, 0}}, 1, {{0, 1, "five"}}));
        Fixture program(dir);
        LoadMemoBlock(program.store, 5);  // the program shows a record of data file 5

        Fixture other(dir);
        other.Save(c.otherFile, c.otherSlot, "other");
        ASSERT_TRUE(other.ui.calls.empty());

        SaveMemo(program.store, program.ui, {5, 2}, "mine", true);
        EXPECT_TRUE(program.ui.calls.empty());
        const std::map<std::pair<int, int>, std::string> expected{
            {{5, 1}, "five"}, {{5, 2}, "mine"}, {{c.otherFile, c.otherSlot}, "other"}};
        EXPECT_EQ(StoredMemos(dir), expected);
        // The map and the block in memory are the file's.
        EXPECT_EQ(program.store.memoMap, other.store.memoMap);
        EXPECT_EQ(MemoEntry(program.store, 1), "five");
        if (c.otherFile == 5) {
            EXPECT_EQ(MemoEntry(program.store, c.otherSlot), "other");
        }
    }
}

// The writers' lock file is never followed or created through a link, and
// one that cannot be a lock says what is wrong with it.
TEST(MemoStore, ALockFileThatIsNoFileRefusesTheSave) {
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> arrange;
        const char* problem;
    } cases[] = {
        {"a link to a new file elsewhere",
         [](const TempDir& dir) { std::filesystem::create_symlink(dir.File("elsewhere"), LockFilePath(dir.path())); },
         "the lock file is a symbolic link"},
        {"a link to an existing file",
         [](const TempDir& dir) {
             WriteFileBytes(dir.File("elsewhere"), "");
             std::filesystem::create_symlink(dir.File("elsewhere"), LockFilePath(dir.path()));
         },
         "the lock file is a symbolic link"},
        {"a directory", [](const TempDir& dir) { std::filesystem::create_directory(LockFilePath(dir.path())); },
         "the lock file is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.arrange(dir);
        Fixture f(dir);
        f.Save(0, 0, "memo");
        ExpectOnlyMessage(f.ui, "メモファイルが開けません");
        EXPECT_FALSE(std::filesystem::exists(dir.File("EIGAMEMO.KRN")));
        EXPECT_FALSE(std::filesystem::exists(dir.File("elsewhere")) && std::filesystem::file_size(dir.File("elsewhere")) != 0);
        const WriterLock lock(dir.File("EIGAMEMO.KRN"));
        EXPECT_FALSE(lock.IsHeld());
        EXPECT_NE(lock.Problem().find(c.problem), std::string::npos) << lock.Problem();
    }
    TempDir dir;
    std::filesystem::create_symlink(dir.File("made"), LockFilePath(dir.path()));
    Fixture f(dir);
    f.Save(0, 0, "memo");
    EXPECT_FALSE(std::filesystem::exists(dir.File("made"))) << "created through the link";
}

TEST(MemoStore, ALockHeldTooLongRefusesTheSave) {
    TempDir dir;
    const std::string file = MemoFileBytes({{0, 0}}, 1, {{0, 1, "old"}});
    WriteFileBytes(dir.File("EIGAMEMO.KRN"), file);
    Fixture f(dir);
    f.store.lockWait = std::chrono::milliseconds(50);
    {
        WriterLock elsewhere(dir.File("EIGAMEMO.KRN"));
        ASSERT_TRUE(elsewhere.IsHeld());
        f.Save(0, 2, "waits");
        ExpectOnlyMessage(f.ui, "ディスクへ書き込めません");
        const WriterLock waiting(dir.File("EIGAMEMO.KRN"), std::chrono::milliseconds(20));
        EXPECT_EQ(waiting.Problem(), LockFilePath(dir.path()) + ": another program is writing the collection and holds this lock; try again");
        EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("EIGAMEMO.KRN")), file));
    }
    f.ui.calls.clear();
    f.Save(0, 2, "free again");
    EXPECT_TRUE(f.ui.calls.empty());
    EXPECT_EQ(StoredMemos(dir).at({0, 2}), "free again");
}

TEST(MemoStore, AMemoFileThatCannotBeReadRefusesTheSave) {
    TempDir dir;
    const std::string file = MemoFileBytes({{0, 0}, {1, 1}}, 2, {{0, 1, "zero"}, {1, 1, "one"}});
    WriteFileBytes(dir.File("EIGAMEMO.KRN"), file);
    Fixture f(dir);
    f.store.savePoint = [](MemoSavePoint point) { return point != MemoSavePoint::Locked; };  // the read fails
    f.Save(2, 0, "new");
    ExpectOnlyMessage(f.ui, "メモファイルが開けません");
    EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("EIGAMEMO.KRN")), file));
    EXPECT_EQ(DirectoryNames(dir.path()), std::vector<std::string>{"EIGAMEMO.KRN"});
    EXPECT_EQ(f.store.memoMap[2], -1);
}

TEST(MemoStore, ASaveRemovesTheLeftoversOfKilledSaves) {
    TempDir dir;
    for (const char* name : {".EIGAMEMO.KRN.0badf00d", ".EIGAMEMO.KRN.12345678", ".EIGAMEMO.KRN.keep", ".MUS_MEMO.KRN.0badf00d",
                             ".EIGAIDX1.KRN.0badf00d"})
        WriteFileBytes(dir.File(name), "left");
    Fixture f(dir);
    f.Save(0, 0, "memo");
    EXPECT_EQ(DirectoryNames(dir.path()),
              (std::vector<std::string>{".EIGAIDX1.KRN.0badf00d", ".EIGAMEMO.KRN.keep", ".MUS_MEMO.KRN.0badf00d", "EIGAMEMO.KRN"}));
}

// Runs `body` in a child process; its exit status, or -1 when it did not exit.
int RunInChild(const std::function<int()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MemoStore, SimultaneousWritersLoseNoMemo) {
    constexpr int Writers = 4;
    constexpr int MemosEach = 60;
    TempDir dir;
    std::vector<pid_t> children;
    for (int w = 0; w < Writers; ++w) {
        pid_t pid = ::fork();
        if (pid == 0) {
            // Each writer keeps the map it loaded at the start, as the
            // program does, and stores into records no other writer uses.
            Fixture f(dir);
            for (int i = 0; i < MemosEach; ++i) f.Save((i * 7 + w) % 20, (i * 13 + w * 25) % 100, "w" + std::to_string(w) + "-" + std::to_string(i));
            ::_exit(f.ui.calls.empty() ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::map<std::pair<int, int>, std::string> expected;
    for (int w = 0; w < Writers; ++w) {
        for (int i = 0; i < MemosEach; ++i) expected[{(i * 7 + w) % 20, (i * 13 + w * 25) % 100}] = "w" + std::to_string(w) + "-" + std::to_string(i);
    }
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(Writers * MemosEach));
    EXPECT_EQ(StoredMemos(dir), expected);
}

// ---- Failures of the disk and of the process ----

TEST(MemoStore, AFullDiskLeavesTheFileAsItWas) {
    struct Case {
        const char* name;
        std::string file;  // "" for no memo file
        int fileNumber;
        rlim_t sizeLimit;
    } cases[] = {
        {"new block past the limit", MemoFileBytes({{7, 0}}, 1, {{0, 1, "old"}}), 2, 10000},
        {"copy of the old blocks past the limit", MemoFileBytes({{7, 0}, {2, 1}}, 2, {{0, 1, "old"}}), 7, 3000},
        {"first memo, nothing can be written", "", 7, 0},
        {"first memo, map fits but block does not", "", 7, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (!c.file.empty()) WriteFileBytes(dir.File("EIGAMEMO.KRN"), c.file);
        const auto namesBefore = DirectoryNames(dir.path());

        int result = RunInChild([&] {
            Fixture f(dir);
            LoadMemoBlock(f.store, c.fileNumber);
            const auto mapBefore = f.store.memoMap;
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{c.sizeLimit, c.sizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
            SaveMemo(f.store, f.ui, RecordRef{static_cast<std::uint8_t>(c.fileNumber), 1}, "new", true);
            auto messages = f.ui.Messages();
            if (messages.size() != 1 || messages[0].text != Sjis("ディスクへ書き込めません")) return 11;
            if (f.store.memoMap != mapBefore) return 12;
            if (MemoEntry(f.store, 1) != "new") return 13;
            return 0;
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(DirectoryNames(dir.path()), namesBefore);  // no temporary file left
        if (!c.file.empty()) {
            EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("EIGAMEMO.KRN")), c.file));
        }
    }
}

// Runs `body` in a child process and returns what it reports: "" when all
// went well, or what went wrong.
std::string ReportFromChild(const std::function<std::string()>& body) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return "no pipe";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeEnds[0]);
        const std::string report = body();
        const bool sent = ::write(pipeEnds[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::string report;
    char chunk[256];
    for (ssize_t got; (got = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;) report.append(chunk, static_cast<std::size_t>(got));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += " (the child did not finish)";
    return report;
}

void SetFileSizeLimit(rlim_t limit) {
    rlimit current{};
    ::getrlimit(RLIMIT_FSIZE, &current);
    current.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &current);
}

// A full disk at every byte of a save: with a file-size limit of every
// size from 0 up to the size of the new file, the save fails with the
// disk-write message and changes nothing, in memory or on the disk; with
// the limit at the new size it succeeds.
TEST(MemoStore, AFullDiskAtEveryByteOfASaveChangesNothing) {
    struct Case {
        const char* name;
        std::string file;  // "" for no memo file
        int fileNumber;
        std::string after;
    } cases[] = {
        {"first block", "", 7, MemoFileBytes({{7, 0}}, 1, {{0, 1, "new"}})},
        {"new block", MemoFileBytes({{7, 0}}, 1, {{0, 5, "old"}}), 2,
         MemoFileBytes({{7, 0}, {2, 1}}, 2, {{0, 5, "old"}, {1, 1, "new"}})},
        {"rewritten block", MemoFileBytes({{7, 0}, {2, 1}}, 2, {{0, 5, "old"}, {1, 9, "two"}}), 7,
         MemoFileBytes({{7, 0}, {2, 1}}, 2, {{0, 5, "old"}, {0, 1, "new"}, {1, 9, "two"}})},
    };
    std::size_t trials = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const rlim_t newSize = c.after.size();
        const std::string report = ReportFromChild([&]() -> std::string {
            ::signal(SIGXFSZ, SIG_IGN);
            if (!c.file.empty()) WriteFileBytes(dir.File("EIGAMEMO.KRN"), c.file);
            for (rlim_t limit = 0; limit <= newSize; ++limit) {
                const std::string where = "limit " + std::to_string(limit) + ": ";
                Fixture f(dir);
                LoadMemoBlock(f.store, c.fileNumber);
                const auto mapBefore = f.store.memoMap;
                SetFileSizeLimit(limit);
                SaveMemo(f.store, f.ui, RecordRef{static_cast<std::uint8_t>(c.fileNumber), 1}, "new", true);
                SetFileSizeLimit(RLIM_INFINITY);
                const std::string now = c.file.empty() && !std::filesystem::exists(dir.File("EIGAMEMO.KRN"))
                                            ? std::string()
                                            : ReadFileBytes(dir.File("EIGAMEMO.KRN"));
                const auto messages = f.ui.Messages();
                if (limit < newSize) {
                    if (messages.size() != 1 || messages[0].text != Sjis("ディスクへ書き込めません")) return where + "no disk-write message";
                    if (now != c.file) return where + "the file changed";
                    if (f.store.memoMap != mapBefore) return where + "the map in memory changed";
                } else if (!messages.empty() || now != c.after) {
                    return where + "the save that fits did not store";
                }
                if (MemoEntry(f.store, 1) != "new") return where + "the memo in memory is gone";
                const auto names = DirectoryNames(dir.path());
                if (names.size() != (now.empty() ? 0u : 1u)) return where + "a temporary file was left";
            }
            return "";
        });
        EXPECT_EQ(report, "");
        trials += newSize + 1;
    }
    std::cout << "full disk: " << trials << " limits tried\n";
}

// Memo saves in a fixed sequence: a first block, new blocks for ten more
// data files, then rewrites of blocks in use.
struct SaveStep {
    int fileNumber, slot;
    std::string memo;
};
std::vector<SaveStep> SaveSequence() {
    std::vector<SaveStep> steps;
    for (int i = 0; i < 44; ++i) steps.push_back({(i * 3) % 11, (i * 7) % 100, "memo " + std::to_string(i)});
    return steps;
}

void Store(const TempDir& dir, const SaveStep& step, const std::function<bool(MemoSavePoint)>& savePoint = {}) {
    Fixture f(dir);
    f.store.savePoint = savePoint;
    f.Save(step.fileNumber, step.slot, step.memo);
}

// A kill at each point of every save of the sequence: the kill interrupts
// the save (the child dies by it, inside the save), the memo file is then
// the one before the save or, once it was renamed, the one after, and the
// next save stores the memo and removes the temporary file the kill left.
TEST(MemoStore, AKillAtEachPointOfASaveLeavesTheOldFileOrTheNewOne) {
    const std::vector<SaveStep> steps = SaveSequence();
    // The file before each save and after the last; "" for none.
    std::vector<std::string> states{""};
    {
        TempDir reference;
        for (const SaveStep& step : steps) {
            Store(reference, step);
            states.push_back(ReadFileBytes(reference.File("EIGAMEMO.KRN")));
        }
    }
    constexpr MemoSavePoint Points[] = {MemoSavePoint::Locked, MemoSavePoint::Read, MemoSavePoint::Written,
                                        MemoSavePoint::Synced, MemoSavePoint::Committed};
    int kills = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        for (MemoSavePoint point : Points) {
            SCOPED_TRACE("save " + std::to_string(i) + ", point " + std::to_string(static_cast<int>(point)));
            TempDir dir;
            if (!states[i].empty()) WriteFileBytes(dir.File("EIGAMEMO.KRN"), states[i]);
            pid_t pid = ::fork();
            if (pid == 0) {
                Store(dir, steps[i], [point](MemoSavePoint reached) {
                    if (reached == point) ::kill(::getpid(), SIGKILL);
                    return true;
                });
                ::_exit(0);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the kill did not interrupt the save";
            ++kills;
            const bool renamed = point == MemoSavePoint::Committed;
            const std::string& expected = renamed ? states[i + 1] : states[i];
            const std::string now = std::filesystem::exists(dir.File("EIGAMEMO.KRN")) ? ReadFileBytes(dir.File("EIGAMEMO.KRN")) : "";
            EXPECT_TRUE(SameBytes(now, expected));

            Store(dir, steps[i]);
            EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("EIGAMEMO.KRN")), states[i + 1]));
            EXPECT_EQ(DirectoryNames(dir.path()), std::vector<std::string>{"EIGAMEMO.KRN"});
        }
    }
    std::cout << "kills: " << kills << " saves interrupted\n";
}

}  // namespace
}  // namespace karuno
