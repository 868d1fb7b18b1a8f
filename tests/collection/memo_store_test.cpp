#include "collection/memo_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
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

// The memo store of a fresh start in `dir`, with category `category` open.
struct Fixture {
    explicit Fixture(const TempDir& dir, int category = Eiga) : collection(CollectionIn(dir.path())) {
        LoadMemoMap(store, collection, category);
    }
    void Save(int fileNumber, int slot, std::string_view memo, bool modified = true) {
        LoadMemoBlock(store, fileNumber);
        SaveMemo(store, ui, slot, memo, modified);
    }
    Collection collection;
    MemoStore store;
    RecordingUi ui;
};

TEST(MemoStore, FirstMemoCreatesTheMapAndOneBlock) {
    TempDir dir;
    Fixture f(dir);
    f.Save(7, 12, "memo");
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
    SaveMemo(f.store, f.ui, 5, "more", true);
    EXPECT_FALSE(std::filesystem::exists(dir.File("MUS_MEMO.KRN")));
    EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("mus_memo.krn")), MemoFileBytes({{3, 0}}, 1, {{0, 4, "mus"}, {0, 5, "more"}})));
}

TEST(MemoStore, SaveWritesThroughALinkAndKeepsPermissions) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("store"));
    const std::string target = dir.File("store/memos.bin");
    WriteFileBytes(target, MemoFileBytes({}, 0, {}));
    std::filesystem::permissions(target, std::filesystem::perms(0640));
    std::filesystem::create_symlink(target, dir.File("EIGAMEMO.KRN"));

    Fixture f(dir);
    f.Save(1, 1, "linked");
    EXPECT_TRUE(f.ui.calls.empty());
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("EIGAMEMO.KRN")));
    EXPECT_TRUE(SameBytes(ReadFileBytes(target), MemoFileBytes({{1, 0}}, 1, {{0, 1, "linked"}})));
    EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("store")), {}), 1);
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

TEST(MemoStore, DamagedMapsStillTakeNewMemosSafely) {
    struct Case {
        const char* name;
        std::string file;
        int fileNumber;
        std::string after;  // the file after saving "new" in slot 3
    } cases[] = {
        // The missing bytes read as no block; block 0 was never written.
        {"map shorter than 1000 bytes", std::string("\x00\x00", 2), 1,
         MemoFileBytes({{0, 0}, {1, 1}}, 2, {{1, 3, "new"}})},
        // Writing the block alone would leave zero bytes after the short
        // map: every data file would then name block 0.
        {"short map, existing block", std::string("\x00\x00", 2), 0, MemoFileBytes({{0, 0}}, 1, {{0, 3, "new"}})},
        {"negative block number gets a new block", MemoFileBytes({{0, -7}, {1, 0}}, 1, {{0, 5, "one"}}), 0,
         MemoFileBytes({{0, 1}, {1, 0}}, 2, {{0, 5, "one"}, {1, 3, "new"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFileBytes(dir.File("EIGAMEMO.KRN"), c.file);
        Fixture f(dir);
        f.Save(c.fileNumber, 3, "new");
        EXPECT_TRUE(f.ui.calls.empty());
        EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("EIGAMEMO.KRN")), c.after));
    }
}

TEST(MemoStore, AMapThatCannotGrowRefusesTheSave) {
    TempDir dir;
    const std::string file = MemoFileBytes({{0, 32767}, {1, 0}}, 1, {{0, 0, "one"}});
    WriteFileBytes(dir.File("EIGAMEMO.KRN"), file);
    Fixture f(dir);
    const auto mapBefore = f.store.memoMap;
    f.Save(2, 0, "two");
    ExpectOnlyMessage(f.ui, "ディスクへ書き込めません");
    EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("EIGAMEMO.KRN")), file));
    EXPECT_EQ(f.store.memoMap, mapBefore);
    EXPECT_EQ(MemoEntry(f.store, 0), "two");

    // A data file that has its block still saves.
    f.ui.calls.clear();
    f.Save(1, 0, "one again");
    EXPECT_TRUE(f.ui.calls.empty());
    EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("EIGAMEMO.KRN")), MemoFileBytes({{0, 32767}, {1, 0}}, 1, {{0, 0, "one again"}})));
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
        SaveMemo(f.store, f.ui, 8, "memo", true);
        ExpectOnlyMessage(f.ui, "メモファイルが開けません");
        EXPECT_EQ(f.store.memoMap[4], -1);
        EXPECT_EQ(MemoEntry(f.store, 8), "memo");  // still shown while the block is held
        if (std::filesystem::exists(dir.path())) {
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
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

// ---- Failures of the disk and of the process ----

// Runs `body` in a child process; its exit status, or -1 when it did not exit.
int RunInChild(const std::function<int()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> DirectoryNames(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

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
            SaveMemo(f.store, f.ui, 1, "new", true);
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

// Memo saves over a memo file of the largest size, in a fixed sequence.
void RunSaves(const std::string& dataDir, int count, const std::function<void()>& afterEach) {
    Collection collection = CollectionIn(dataDir);
    MemoStore store;
    RecordingUi ui;
    LoadMemoMap(store, collection, Eiga);
    for (int i = 0; i < count; ++i) {
        LoadMemoBlock(store, (i * 37) % 100);
        SaveMemo(store, ui, (i * 7) % 100, "memo " + std::to_string(i), true);
        afterEach();
    }
}

TEST(MemoStore, AKilledSaveLeavesTheOldFileOrTheNewOne) {
    std::vector<std::pair<int, std::int16_t>> entries;
    for (int n = 0; n < 100; ++n) entries.push_back({n, static_cast<std::int16_t>(99 - n)});
    const std::string initial = MemoFileBytes(entries, 100, {{5, 5, "initial"}});
    constexpr int Saves = 40;

    // Every state the file may be in: before the first save and after each.
    std::set<std::string> states{initial};
    {
        TempDir reference;
        WriteFileBytes(reference.File("EIGAMEMO.KRN"), initial);
        RunSaves(reference.path(), Saves, [&] { states.insert(ReadFileBytes(reference.File("EIGAMEMO.KRN"))); });
        ASSERT_EQ(states.size(), static_cast<std::size_t>(Saves + 1));
    }

    for (useconds_t delay : {0, 100, 300, 1000, 2000, 3500, 5000, 8000, 13000, 21000, 34000}) {
        SCOPED_TRACE(delay);
        TempDir dir;
        WriteFileBytes(dir.File("EIGAMEMO.KRN"), initial);
        pid_t pid = ::fork();
        if (pid == 0) {
            RunSaves(dir.path(), Saves, [] {});
            ::_exit(0);
        }
        ::usleep(delay);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        EXPECT_EQ(states.count(ReadFileBytes(dir.File("EIGAMEMO.KRN"))), 1u);
    }
}

}  // namespace
}  // namespace karuno
