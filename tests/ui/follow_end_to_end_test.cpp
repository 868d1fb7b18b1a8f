// The real program on an X server of its own follows what other processes
// write into its folder: a memo krn stores shows in the open record within
// a second, and a Syncthing conflict copy of the memo file with one memo
// more merges into the memo file from the title screen.
#include <gtest/gtest.h>

#include <QProcess>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "collection/data_file_bytes.h"
#include "collection/data_file_writer.h"
#include "tests/support/sjis.h"
#include "tests/ui/program_on_x.h"

namespace karuno::testing {
namespace {

// The memo of slot `slot` of data file 0 in the memo file, or "".
std::string StoredMemo(const std::string& memoFile, int slot) {
    if (!std::filesystem::exists(memoFile)) return {};
    const std::string bytes = ReadFileBytes(memoFile);
    constexpr std::size_t MapSize = 1000;
    constexpr std::size_t EntrySize = 60;
    if (bytes.size() < MapSize + 6000 || bytes[0] != 0 || bytes[1] != 0) return {};
    const std::size_t entry = MapSize + EntrySize * static_cast<std::size_t>(slot);
    return std::string(bytes.c_str() + entry, strnlen(bytes.data() + entry, EntrySize));
}

class FollowOnXTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_STATE_HOME", program.dir.File("state").c_str(), 1);
        ASSERT_NO_FATAL_FAILURE(program.Start(OneFilmFile()));
    }
    int Krn(const QStringList& args) {
        return QProcess::execute(QString::fromStdString(KRN_BINARY),
                                 QStringList{args.front(), QString::fromStdString(program.dir.path())} + args.mid(1));
    }
    // The slot of the list's first hit: the list of a whole category is
    // newest first, from the last slot that holds a record.
    int FirstHitSlot() {
        std::string problem;
        const auto records = ReadRecordTexts(program.dir.File("EIGA0000.KRN"), problem);
        for (int slot = SlotsPerFile - 1; records && slot >= 0; --slot)
            if (!datafile::IsEmptyRecord((*records)[static_cast<std::size_t>(slot)])) return slot;
        return -1;
    }
    ProgramOnX program;
};

TEST_F(FollowOnXTest, AMemoKrnStoresShowsInTheOpenRecordWithinASecond) {
    const int slot = FirstHitSlot();
    ASSERT_GE(slot, 0);
    char serial[8];
    std::snprintf(serial, sizeof serial, "00%02d", slot);
    XServer& x = program.x;
    x.Key(KeyReturn);  // 映画
    x.Key(KeyReturn);  // hit 1, the memo box has the keyboard
    ASSERT_EQ(Krn({"memo", "EIGA", serial, "from krn"}), 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // What the box shows then is what the program stores with one more
    // character typed.
    x.Type("!");
    x.Key(KeyEscape);
    const std::string memoFile = program.dir.File("EIGAMEMO.KRN");
    ASSERT_TRUE(WaitFor([&] { return StoredMemo(memoFile, slot) != "from krn"; }));
    const std::string stored = StoredMemo(memoFile, slot);
    EXPECT_TRUE(stored == "from krn!" || stored == "!from krn") << stored;
}

TEST_F(FollowOnXTest, ASyncthingCopyWithOneMoreMemoMergesFromTheTitleScreen) {
    const std::string memoFile = program.dir.File("EIGAMEMO.KRN");
    const std::string copy = program.dir.File("EIGAMEMO.sync-conflict-20260101-120000-ABCDEFG.KRN");
    // The copy holds the memos of slots 1 and 2, the memo file only slot 1's.
    ASSERT_EQ(Krn({"memo", "EIGA", "0001", "both"}), 0);
    ASSERT_EQ(Krn({"memo", "EIGA", "0002", "only in the copy"}), 0);
    std::filesystem::copy_file(memoFile, copy);
    ASSERT_EQ(Krn({"memo", "EIGA", "0002", ""}), 0);
    ASSERT_EQ(StoredMemo(memoFile, 2), "");
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the title screen names the copy

    // Tab goes through the category buttons to the one that merges.
    XServer& x = program.x;
    for (int k = 0; k < 6; ++k) x.Key(KeyTab);
    x.Key(KeySpace);
    const xcb_window_t told = x.WaitForWindow(Utf8("\x83\x81\x83\x82\x82\xCC\x8F\xD5\x93\xCB"));  // メモの衝突
    ASSERT_NE(told, 0u) << "no word of the merge";
    x.WaitForFocus(told);
    x.Key(KeyReturn);
    EXPECT_EQ(StoredMemo(memoFile, 2), "only in the copy");
    EXPECT_EQ(StoredMemo(memoFile, 1), "both");
    EXPECT_FALSE(std::filesystem::exists(copy));
}

}  // namespace
}  // namespace karuno::testing
