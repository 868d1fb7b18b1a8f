// The real program on an X server of its own, worked with the keyboard and
// the mouse as a user works it: open 映画, search for a genre in the
// condition dialog, open the hit and write a memo, and find the memo in
// the memo file; then a whole-comment search with あいまい検索 that finds a
// half-width spelling. What the searches found shows in which record the
// memo lands. A record written with Ctrl+N, found, changed with F2 and
// the change undone with Ctrl+Z.
#include <gtest/gtest.h>

#include <QProcess>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "resources/condition_layouts.h"
#include "resources/program_resources.h"
#include "tests/support/sjis.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/x_session.h"
#include "collection/data_file_bytes.h"
#include "collection/data_file_writer.h"
#include "resources/resource_ids.h"

namespace karuno::testing {
namespace {

constexpr const char* MainTitle = "KARUNO for Windows";
constexpr int HorrorBoxId = 139;  // the genre box "ﾎﾗｰ" of 映画, which stores ホラー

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
        // The help file lies beside the built program, and beside the copy.
        const std::filesystem::path helpFile = std::filesystem::path(ProgramBuilt()).parent_path() / "KARWIN.HLP";
        std::filesystem::copy_file(helpFile, dir.File("KARWIN.HLP"));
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

    // The dialog of `dialogTemplate` once it is up and has the keyboard.
    xcb_window_t WaitForDialog(const platform::DialogTemplate& dialogTemplate) {
        const xcb_window_t dialog = x.WaitForWindow(Utf8(dialogTemplate.caption));
        if (dialog != 0) x.WaitForFocus(dialog);
        return dialog;
    }
    // A click into the middle of control `id` of a dialog on screen. The
    // window holds the template's client area, so its size gives the
    // dialog units in pixels (x / 4 and y / 8 of the font's character
    // cell).
    void ClickControl(xcb_window_t dialog, const platform::DialogTemplate& dialogTemplate, int id) {
        const ScreenRect window = x.Geometry(dialog);
        const platform::DialogControl* control = nullptr;
        for (const platform::DialogControl& c : dialogTemplate.controls)
            if (c.id == id) control = &c;
        ASSERT_NE(control, nullptr) << id;
        const auto toX = [&](int units) { return units * window.width / dialogTemplate.width; };
        const auto toY = [&](int units) { return units * window.height / dialogTemplate.height; };
        x.Click(window.x + toX(control->x) + toX(control->width) / 2,
                window.y + toY(control->y) + toY(control->height) / 2);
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

TEST_F(EndToEndTest, SearchesFromTheirDialogsAndMemosOfTheHits) {
    const std::string memoFile = dir.File("EIGAMEMO.KRN");
    x.Key(KeyReturn);  // the first category button has the focus: 映画

    // 通常検索 from the menu, the genre box ﾎﾗｰ ticked: one hit.
    const platform::DialogTemplate condition = resources::ConditionDialog(0);
    x.Key('g', {KeyAlt});
    x.Key('s');
    const xcb_window_t conditionDialog = WaitForDialog(condition);
    ASSERT_NE(conditionDialog, 0u) << "no condition dialog";
    ClickControl(conditionDialog, condition, HorrorBoxId);
    ClickControl(conditionDialog, condition, resources::SearchButtonId);
    ASSERT_TRUE(x.WaitUntilGone(Utf8(condition.caption)));
    x.Key(KeyReturn);  // hit 1
    WriteMemo("怖い");
    ASSERT_TRUE(WaitFor([&] { return StoredMemo(memoFile, HorrorSlot) == Sjis("怖い"); }))
        << "memo of slot " << HorrorSlot << ": " << Utf8(StoredMemo(memoFile, HorrorSlot));

    // すべてのコメントを検索 with あいまい検索: ヴァイオリン finds ﾊﾞｲｵﾘﾝ.
    const platform::DialogTemplate searchAll = resources::SearchAllDialog();
    x.Key('g', {KeyAlt});
    x.Key('a');
    const xcb_window_t searchAllDialog = WaitForDialog(searchAll);
    ASSERT_NE(searchAllDialog, 0u) << "no whole-comment dialog";
    ClickControl(searchAllDialog, searchAll, resources::PatternBoxId);
    x.Type("ヴァイオリン");
    ClickControl(searchAllDialog, searchAll, resources::FuzzyBoxId);
    ClickControl(searchAllDialog, searchAll, resources::SearchButtonId);
    ASSERT_TRUE(x.WaitUntilGone(Utf8(searchAll.caption)));
    x.Key(KeyReturn);
    WriteMemo("弦の音");
    ASSERT_TRUE(WaitFor([&] { return StoredMemo(memoFile, ViolinSlot) == Sjis("弦の音"); }))
        << "memo of slot " << ViolinSlot << ": " << Utf8(StoredMemo(memoFile, ViolinSlot));
    EXPECT_EQ(StoredMemo(memoFile, HorrorSlot), Sjis("怖い"));
}

// The find box: Ctrl+F, the title that only one record has typed key by
// key (the list narrows as it goes), Enter opens that record, and what is
// typed next is its memo.
TEST_F(EndToEndTest, FindBoxOpensTheOneRecordThatHoldsTheWordAndItsMemoLands) {
    const std::string memoFile = dir.File("EIGAMEMO.KRN");
    x.Key(KeyReturn);  // 映画
    x.Key('f', {KeyControl});
    x.Type("映画62");
    x.Key(KeyReturn);
    x.Type("これだけ");
    x.Key(KeyEscape);
    ASSERT_TRUE(WaitFor([&] { return StoredMemo(memoFile, ViolinSlot) == Sjis("これだけ"); }))
        << "memo of slot " << ViolinSlot << ": " << Utf8(StoredMemo(memoFile, ViolinSlot));
    for (int slot = 0; slot < 100; ++slot) {
        if (slot == ViolinSlot) continue;
        EXPECT_EQ(StoredMemo(memoFile, slot), "") << slot;
    }
}

// The whole-comment dialog takes what is typed the moment it opens, and
// the record opened from the list its memo: no click or Tab before the
// word, Enter to search, nor before the memo, Esc to go back and store it.
TEST_F(EndToEndTest, TypingReachesTheSearchDialogAndTheMemoAsTheyOpen) {
    const std::string memoFile = dir.File("EIGAMEMO.KRN");
    x.Key(KeyReturn);  // 映画
    const platform::DialogTemplate searchAll = resources::SearchAllDialog();
    x.Key('g', {KeyAlt});
    x.Key('a');
    ASSERT_NE(WaitForDialog(searchAll), 0u) << "no whole-comment dialog";
    x.Type("ﾊﾞｲｵﾘﾝ");
    x.Key(KeyReturn);
    ASSERT_TRUE(x.WaitUntilGone(Utf8(searchAll.caption)));
    x.Key(KeyReturn);  // hit 1, the only one
    x.Type("弦の音");
    x.Key(KeyEscape);
    ASSERT_TRUE(WaitFor([&] { return StoredMemo(memoFile, ViolinSlot) == Sjis("弦の音"); }))
        << "memo of slot " << ViolinSlot << ": " << Utf8(StoredMemo(memoFile, ViolinSlot));
}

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

// A memo file whose block 0 (data file 0) gives the slots `memos` holds
// their memos, and every other slot none.
void WriteMemos(const std::string& memoFile, const std::map<int, std::string>& memos) {
    std::string bytes(1000, '\xFF');
    bytes[0] = 0;
    bytes[1] = 0;
    for (int slot = 0; slot < 100; ++slot) {
        const auto memo = memos.find(slot);
        std::string entry = memo == memos.end() ? std::string() : memo->second;
        entry.resize(60, '\0');
        bytes += entry;
    }
    WriteFileBytes(memoFile, bytes);
}

void WriteMemoOnEverySlot(const std::string& memoFile, const std::string& memo) {
    std::map<int, std::string> memos;
    for (int slot = 0; slot < 100; ++slot) memos[slot] = memo;
    WriteMemos(memoFile, memos);
}

TEST_F(EndToEndTest, FindBoxFindsARecordByItsMemo) {
    const std::string memoFile = dir.File("EIGAMEMO.KRN");
    WriteMemos(memoFile, {{HorrorSlot, "qwertymemo"}});
    x.Key(KeyReturn);  // 映画
    x.Key('f', {KeyControl});
    x.Type("qwerty");
    // The one record whose memo holds the word is hit 1: Enter opens it,
    // and what is typed then lands in its memo.
    x.Key(KeyReturn);
    x.Type("!");
    x.Key(KeyEscape);
    ASSERT_TRUE(WaitFor([&] { return StoredMemo(memoFile, HorrorSlot) == "qwertymemo!"; }))
        << "memo of slot " << HorrorSlot << ": " << StoredMemo(memoFile, HorrorSlot);
}

TEST_F(EndToEndTest, ClickedRecordKeepsItsMemoWhenTheFirstKeyIsTyped) {
    const std::string memoFile = dir.File("EIGAMEMO.KRN");
    WriteMemoOnEverySlot(memoFile, "Seen twice");
    x.Key(KeyReturn);  // 映画
    // A click into the middle of the list opens the record of its row.
    const ScreenRect window = x.Geometry(main);
    x.Click(window.x + 80, window.y + window.height / 2);
    x.Type("X");
    x.Key(KeyEscape);
    const auto changed = [&] {
        std::vector<std::string> memos;
        for (int slot = 0; slot < 100; ++slot)
            if (StoredMemo(memoFile, slot) != "Seen twice") memos.push_back(StoredMemo(memoFile, slot));
        return memos;
    };
    ASSERT_TRUE(WaitFor([&] { return !changed().empty(); })) << "the memo typed after the click was not stored";
    EXPECT_EQ(changed(), std::vector<std::string>{"Seen twiceX"}) << "the first key typed replaced the memo";
}

// Writing a record as a user does: Ctrl+N, a Japanese title and a year
// typed, Enter; the find box finds the new record and Enter opens it; F2,
// the year fixed, Enter; Ctrl+Z brings the year typed first back. Every
// step is read in the data file: the new record goes into the first free
// slot, data file 1 (file 0 is full).
TEST_F(EndToEndTest, NewRecordIsFoundChangedAndTheChangeUndone) {
    constexpr unsigned KeyF2 = 0xFFBF;
    constexpr int YearBoxId = resources::RecordFieldBaseId + 6;
    const std::string title = "七人の侍";
    const auto year = [&]() -> std::string {
        std::string problem;
        const std::string text = ReadRecordText(dir.path(), 0, {1, 0}, problem).value_or("");
        if (!text.starts_with(Sjis(title) + "\r\n")) return "no record " + Utf8(text.substr(0, 40));
        std::size_t at = 0;
        for (int line = 0; line < 6; ++line) at = text.find("\r\n", at) + 2;
        return text.substr(at, text.find("\r\n", at) - at);
    };
    x.Key(KeyReturn);  // 映画
    const platform::DialogTemplate newRecord = resources::RecordDialog(0, true);
    x.Key('n', {KeyControl});
    const xcb_window_t newDialog = WaitForDialog(newRecord);
    ASSERT_NE(newDialog, 0u) << "no record dialog";
    x.Type(title);  // the title box has the keyboard
    ClickControl(newDialog, newRecord, YearBoxId);
    x.Type("1954");
    x.Key(KeyReturn);
    ASSERT_TRUE(x.WaitUntilGone(Utf8(newRecord.caption)));
    ASSERT_TRUE(WaitFor([&] { return year() == "1954"; })) << year();

    ASSERT_TRUE(x.WaitForFocus(main));
    x.Key('f', {KeyControl});
    x.Type(title);
    x.Key(KeyReturn);  // the one record found, in record mode
    const platform::DialogTemplate change = resources::RecordDialog(0, false);
    x.Key(KeyF2);
    const xcb_window_t changeDialog = WaitForDialog(change);
    ASSERT_NE(changeDialog, 0u) << "no record dialog for the record found";
    ClickControl(changeDialog, change, YearBoxId);
    x.Key('a', {KeyControl});
    x.Type("1955");
    x.Key(KeyReturn);
    ASSERT_TRUE(x.WaitUntilGone(Utf8(change.caption)));
    ASSERT_TRUE(WaitFor([&] { return year() == "1955"; })) << year();

    ASSERT_TRUE(x.WaitForFocus(main));  // the keys are the main window's again
    x.Key('z', {KeyControl});
    ASSERT_TRUE(WaitFor([&] { return year() == "1954"; })) << year();
}

TEST_F(EndToEndTest, HelpShowsTheGuideFromTheProgramsFolderAndTheProgramGoesOn) {
    x.Key('h', {KeyAlt});
    x.Key('h');  // 説明 → KARUNOの使い方
    ASSERT_NE(x.WaitForWindow("KARUNOの使い方"), 0u) << "the viewer with the guide's title";
    // The viewer does not hold up the program: its window's close box ends it.
    x.AskToClose(main);
    ASSERT_TRUE(process.waitForFinished(WaitMilliseconds));
    EXPECT_EQ(process.exitCode(), 0);
}

}  // namespace
}  // namespace karuno::testing
