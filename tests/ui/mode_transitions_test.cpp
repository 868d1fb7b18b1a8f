// Leaving a record stores its memo first, on every road out of the record
// view; a memo that was not touched writes nothing.
#include "resources/resource_ids.h"
#include "tests/support/sjis.h"
#include "tests/ui/program_fixture.h"

namespace karuno::testing {
namespace {

using namespace platform;
namespace ids = resources;

// One way out of the record view, with the state expected after it. `leave` is a plain function
// pointer, so the lambdas in the table cannot capture anything and get the application as an
// argument.
struct LeaveCase {
    const char* name;
    void (*leave)(ProgramTest& test, ui::Application& app);
    ViewMode modeAfter;
    int hitAfter;  // CurrentHit afterwards (0: not looked at)
};

class LeaveRecordTest : public ProgramTest, public ::testing::WithParamInterface<LeaveCase> {
public:
    // Dereferences `app`, so Start has to come first.
    void Leave() { GetParam().leave(*this, *app); }
};

// Hit 2 has a neighbour on both sides, so Next and Previous can both really move, to hits 3 and 1.
constexpr int OpenedHit = 2;

const LeaveCase LeaveCases[] = {
    {"Esc", [](ProgramTest&, ui::Application& app) { SendMessage(app.windows.main, WM_KEYDOWN, VK_ESCAPE, 1); },
     ViewMode::ResultMode, 0},
    {"Back", [](ProgramTest&, ui::Application& app) { SendMessage(app.windows.main, WM_COMMAND, ids::CmdBack); },
     ViewMode::ResultMode, 0},
    {"Next", [](ProgramTest&, ui::Application& app) { SendMessage(app.windows.main, WM_COMMAND, ids::CmdNext); },
     ViewMode::RecordMode, OpenedHit + 1},
    {"Previous",
     [](ProgramTest&, ui::Application& app) { SendMessage(app.windows.main, WM_COMMAND, ids::CmdPrev); },
     ViewMode::RecordMode, OpenedHit - 1},
    {"NewestFirst",
     [](ProgramTest&, ui::Application& app) { SendMessage(app.windows.main, WM_COMMAND, ids::CmdNewestFirst); },
     ViewMode::ResultMode, 0},
    {"OldestFirst",
     [](ProgramTest&, ui::Application& app) { SendMessage(app.windows.main, WM_COMMAND, ids::CmdOldestFirst); },
     ViewMode::ResultMode, 0},
    // The condition dialog is cancelled: the memo is stored all the same.
    {"SearchCancelled",
     [](ProgramTest&, ui::Application& app) {
         // The handler has to be in place before the command is sent, since it is what answers the
         // dialog.
         SetDialogHandler([](WindowHandle dialog, const DialogTemplate&) { SendMessage(dialog, WM_COMMAND, IDCANCEL); });
         SendMessage(app.windows.main, WM_COMMAND, ids::CmdSearch);
         // Taken out again so that it does not cancel a dialog opened later.
         SetDialogHandler({});
     },
     ViewMode::RecordMode, OpenedHit},
    {"SystemClose",
     [](ProgramTest&, ui::Application& app) {
         // The close request is answered with 1 and the record view stays as it is, so the checks
         // after Leave can still read the view state.
         EXPECT_EQ(SendMessage(app.windows.main, WM_SYSCOMMAND, SC_CLOSE), 1);
         // The window is left to the end of the program.
         EXPECT_TRUE(IsWindow(app.windows.main));
     },
     ViewMode::RecordMode, OpenedHit},
};

// Runs once for each entry of LeaveCases. The memo is compared with the bytes in the memo file and
// not with the edit window, so only a real write passes.
TEST_P(LeaveRecordTest, StoresTheTypedMemoOfTheRecordShown) {
    Start();
    OpenCategory(0);
    OpenHit(OpenedHit);
    // Looked up before leaving, because NewestFirst and OldestFirst can put another record at this
    // position.
    const RecordRef shown = Hit(OpenedHit);
    // The program's texts and the memo file hold Shift_JIS bytes, so the literal is converted once
    // and the same bytes are compared later.
    const std::string memo = Sjis("字幕版で再見。");
    TypeMemo(memo);

    Leave();
    Settle();

    EXPECT_EQ(StoredMemo(0, shown.fileNumber, shown.slot), memo);
    EXPECT_EQ(View().viewMode, GetParam().modeAfter);
    // Only the roads that end in the record view name a hit; for the others 0 skips the check.
    if (GetParam().hitAfter != 0) {
        EXPECT_EQ(View().currentHit, GetParam().hitAfter);
    }
    // No other record got the memo.
    const RecordRef other = Hit(OpenedHit + 1);
    // Two results are fine here: no stored memo at all, when this record's data file has no block,
    // and an entry that is there but empty.
    EXPECT_EQ(StoredMemo(0, other.fileNumber, other.slot).value_or(""), "");
}

// The same roads without typing. The memo file must not even exist afterwards, which also rules
// out a file written with empty entries.
TEST_P(LeaveRecordTest, WritesNothingForAnUntouchedMemo) {
    Start();
    OpenCategory(0);
    OpenHit(OpenedHit);
    Leave();
    Settle();
    EXPECT_FALSE(FindCollectionFile(MemoFile(0)).has_value());
}

// The case name becomes part of the test name, and GoogleTest accepts only letters, digits and
// underscores there. New entries therefore need unique names without spaces.
INSTANTIATE_TEST_SUITE_P(Roads, LeaveRecordTest, ::testing::ValuesIn(LeaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramTest, SteppingBackShowsTheMemoStoredOnTheWayForward) {
    Start();
    OpenCategory(0);
    OpenHit(5);
    const std::string memo = Sjis("続編あり");
    TypeMemo(memo);
    Command(ids::CmdNext);
    // Hit 6 has no memo of its own, so an empty edit window shows that the text of hit 5 was not
    // carried along.
    EXPECT_EQ(GetWindowText(app->windows.memoEdit), "");
    Command(ids::CmdPrev);
    EXPECT_EQ(View().currentHit, 5);
    EXPECT_EQ(GetWindowText(app->windows.memoEdit), memo);
    // Showing the record again clears the changed state: leaving writes
    // nothing new, and the memo stays.
    EXPECT_EQ(SendMessage(app->windows.memoEdit, EM_GETMODIFY), 0);
}

TEST_F(ProgramTest, StepsStopAtBothEndsWithoutStoring) {
    Start();
    OpenCategory(0);
    OpenHit(1);
    TypeMemo(Sjis("先頭"));
    // There is no hit before the first, so the record is not left and its memo stays unsaved in
    // the edit window.
    Command(ids::CmdPrev);
    EXPECT_EQ(View().currentHit, 1);
    EXPECT_FALSE(FindCollectionFile(MemoFile(0)).has_value());

    OpenHit(View().shownCount);
    TypeMemo(Sjis("末尾"));
    // Kept for comparison: a step refused at the last hit must not scroll the hidden list either.
    const int topRow = View().topRow;
    Command(ids::CmdNext);
    EXPECT_EQ(View().currentHit, View().shownCount);
    EXPECT_EQ(View().topRow, topRow);
    // Covers both memos typed in this test, at the first hit and at the last.
    EXPECT_FALSE(FindCollectionFile(MemoFile(0)).has_value());
}

TEST_F(ProgramTest, ClearingAMemoStoresItEmpty) {
    Start();
    OpenCategory(0);
    OpenHit(3);
    const RecordRef shown = Hit(3);
    TypeMemo(Sjis("消す予定"));
    Command(ids::CmdBack);
    OpenHit(3);
    // Empty text still counts as a change, because TypeMemo sets the modified flag whatever the
    // text is.
    TypeMemo("");
    Command(ids::CmdBack);
    // An empty string is not the same as no result: StoredMemo returns nothing when the file or
    // block is missing, so this passes only if the entry exists and was emptied.
    EXPECT_EQ(StoredMemo(0, shown.fileNumber, shown.slot), "");
}

TEST_F(ProgramTest, BackFromTheListReturnsToTheTitleAndHidesTheToolbar) {
    Start();
    EXPECT_EQ(View().viewMode, ViewMode::TitleMode);
    Command(ids::CmdBack);  // nothing to go back to
    EXPECT_EQ(View().viewMode, ViewMode::TitleMode);
    OpenCategory(0);
    EXPECT_EQ(View().viewMode, ViewMode::ResultMode);
    for (WindowHandle button : app->windows.toolbarButtons) EXPECT_TRUE(IsWindowVisible(button));
    EXPECT_TRUE(IsWindowVisible(app->windows.boxList));
    Command(ids::CmdBack);
    // Lets pending messages run before the visibility of the windows is checked.
    Settle();
    EXPECT_EQ(View().viewMode, ViewMode::TitleMode);
    for (WindowHandle button : app->windows.toolbarButtons) EXPECT_FALSE(IsWindowVisible(button));
    for (WindowHandle button : app->windows.categoryButtons) EXPECT_TRUE(IsWindowVisible(button));
    EXPECT_FALSE(IsWindowVisible(app->windows.boxList));
}

TEST_F(ProgramTest, OpeningACategoryListsItNewestFirst) {
    Start();
    OpenCategory(0);
    // Three data files of 100 records each.
    EXPECT_EQ(View().shownCount, 300);
    EXPECT_EQ(View().totalCount, 300);
    EXPECT_EQ(View().selectedRow, 1);
    EXPECT_EQ(View().topRow, 0);
    // The files of this category are 0, 1 and 3, so the newest record is the last slot, 99, of
    // file 3. After the flip the list starts at file 0, slot 0.
    EXPECT_EQ(Hit(1).fileNumber, 3);
    EXPECT_EQ(Hit(1).slot, 99);
    // 205 flips the order in the list, and does nothing in record mode.
    Command(ids::CmdToggleOrder);
    EXPECT_EQ(Hit(1).fileNumber, 0);
    EXPECT_EQ(Hit(1).slot, 0);
    OpenHit(1);
    Command(ids::CmdToggleOrder);
    EXPECT_EQ(View().viewMode, ViewMode::RecordMode);
    // If the command had worked in record mode, hit 1 would be in file 3 again.
    EXPECT_EQ(Hit(1).fileNumber, 0);
}

TEST_F(ProgramTest, OpeningHitZeroOpensTheFirst) {
    Start();
    OpenCategory(1);
    // Hits count from 1, so 0 names no row; the program takes it as the first one and the
    // selection agrees.
    OpenHit(0);
    EXPECT_EQ(View().viewMode, ViewMode::RecordMode);
    EXPECT_EQ(View().currentHit, 1);
    EXPECT_EQ(View().selectedRow, 1);
    EXPECT_TRUE(IsWindowVisible(app->windows.recordEdit));
    EXPECT_TRUE(IsWindowVisible(app->windows.memoEdit));
    EXPECT_FALSE(IsWindowVisible(app->windows.boxList));
    EXPECT_NE(GetWindowText(app->windows.recordEdit), "");
}

}  // namespace
}  // namespace karuno::testing
