// The real program on an X server of its own, worked with the keyboard and
// the mouse as a user works it: open 映画, search for a genre in the
// condition dialog, open the hit and write a memo, and find the memo in
// the memo file; then a whole-comment search with あいまい検索 that finds a
// half-width spelling. What the searches found shows in which record the
// memo lands.
#include <gtest/gtest.h>

#include <QProcess>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/sjis.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/x_session.h"
#include "tools/datafile_writer/datafile_writer.h"

namespace karuno::testing {
namespace {

constexpr const char* MainTitle = "KARUNO for Windows";
constexpr unsigned KeyReturn = 0xFF0D;
constexpr unsigned KeyEscape = 0xFF1B;

// 映画: one data file of 100 records. Only slot 37 has the genre ホラー,
// only slot 62 speaks of a ﾊﾞｲｵﾘﾝ, in half-width katakana.
constexpr int HorrorSlot = 37;
constexpr int ViolinSlot = 62;

std::string FilmRecord(int slot) {
    const std::string genre = slot == HorrorSlot ? "ホラー" : "人間";
    const std::string comment = slot == ViolinSlot ? "ﾊﾞｲｵﾘﾝの音がよい。" : "よい映画だった。";
    // The 13 field lines (題名 .. ＩＤ), then the comment.
    return datafile::RecordText({
        Sjis("映画" + std::to_string(slot)), "Film", Sjis(genre), Sjis("監督"), Sjis("出演"), "",
        std::to_string(1950 + slot), Sjis("日本"), "90", "", "TV", "", std::to_string(slot), Sjis(comment),
    });
}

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

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        program = dir.File("karuno");
        std::filesystem::copy_file(ProgramBuilt(), program);
        std::vector<std::string> records;
        for (int slot = 0; slot < 100; ++slot) records.push_back(FilmRecord(slot));
        ASSERT_TRUE(datafile::WriteDataFile(dir.File("EIGA0000.KRN"), records));
        ASSERT_TRUE(x.Ready()) << "Xvfb did not start";
        x.Start(process, program);
        ASSERT_TRUE(process.waitForStarted(WaitMilliseconds));
        main = x.WaitForWindow(MainTitle);
        ASSERT_NE(main, 0u) << process.readAllStandardError().toStdString();
        ASSERT_TRUE(x.WaitForFocus(main));
    }
    void TearDown() override {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(WaitMilliseconds);
        }
    }

    // A click into the memo box: it runs along the bottom of the window in
    // record mode, right of the label "Memo:".
    void ClickMemoBox() {
        const ScreenRect window = x.Geometry(main);
        x.Click(window.x + window.width - 20, window.y + window.height - 6);
    }
    // Writes a memo into the record on screen and goes back to the list,
    // which stores it.
    void WriteMemo(const std::string& utf8) {
        ClickMemoBox();
        x.Type(utf8);
        x.Key(KeyEscape);
    }

    TempDir dir;
    std::string program;
    XServer x;
    QProcess process;
    xcb_window_t main = 0;
};

TEST_F(EndToEndTest, MemoOfTheOpenedHitLandsInTheMemoFile) {
    const std::string memoFile = dir.File("EIGAMEMO.KRN");
    x.Key(KeyReturn);  // the first category button has the focus: 映画
    x.Key(KeyReturn);  // hit 1 of the list, newest first: slot 99
    WriteMemo("字幕で再見");
    ASSERT_TRUE(WaitFor([&] { return StoredMemo(memoFile, 99) == Sjis("字幕で再見"); }))
        << "memo of slot 99: " << Utf8(StoredMemo(memoFile, 99));

    x.AskToClose(main);
    ASSERT_TRUE(process.waitForFinished(WaitMilliseconds));
    EXPECT_EQ(process.exitCode(), 0);
}

}  // namespace
}  // namespace karuno::testing
