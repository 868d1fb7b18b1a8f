// The keys of the main window in each mode.
#include "resources/resource_ids.h"
#include "search/hit_list.h"
#include "tests/ui/program_fixture.h"

namespace karuno::testing {
namespace {

using namespace platform;
namespace ids = resources;

// Presses keys and sends menu commands to the running program, then reads back the view's mode,
// selected row, top row and current hit. Selected rows count from 1, with 0 for no selection,
// while the top row counts from 0, so the first visible row is the top row plus 1. Each test
// starts the program and opens a category before it relies on a list. Category 0 gives 300 rows,
// and a helper swaps in a shorter list where the end must be near.
class KeyboardTest : public ProgramTest {
protected:
    // A list of `count` hits, as a search leaves it.
    void ListOfHits(int count) {
        // No search runs here, so the hits, the shown count and the selection are all set by hand
        // and must agree before the repaint.
        ClearHitList(app->engine.hits);
        for (int i = 0; i < count; ++i) AppendHit(app->engine.hits, 0, i);
        View().shownCount = static_cast<std::uint16_t>(count);
        View().selectedRow = 1;
        View().topRow = 0;
        app->FullRepaint();
        Settle();
    }
};

TEST_F(KeyboardTest, TitleScreenIgnoresAllButHomeAndEnd) {
    Start();
    for (unsigned key : {VK_RETURN, VK_ESCAPE, VK_PRIOR, VK_NEXT, VK_UP, VK_DOWN}) {
        Key(key);
        EXPECT_EQ(View().viewMode, ViewMode::TitleMode) << key;
    }
    // Home and End act on the hidden list in every mode.
    OpenCategory(0);
    Command(ids::CmdBack);
    Key(VK_END);
    EXPECT_EQ(View().selectedRow, 300);
    // The last page is full: with 20 visible rows the top row is 280, which shows rows 281 to 300.
    EXPECT_EQ(View().topRow, 300 - VisibleRows());
    Key(VK_HOME);
    EXPECT_EQ(View().selectedRow, 1);
    EXPECT_EQ(View().topRow, 0);
}

TEST_F(KeyboardTest, EnterOpensTheSelectedHit) {
    Start();
    OpenCategory(0);
    Key(VK_DOWN);
    Key(VK_DOWN);
    EXPECT_EQ(View().selectedRow, 3);
    Key(VK_RETURN);
    EXPECT_EQ(View().viewMode, ViewMode::RecordMode);
    EXPECT_EQ(View().currentHit, 3);
    // Enter does nothing in record mode.
    Key(VK_RETURN);
    EXPECT_EQ(View().currentHit, 3);
    Key(VK_ESCAPE);
    EXPECT_EQ(View().viewMode, ViewMode::ResultMode);
    EXPECT_EQ(View().selectedRow, 3);
}

TEST_F(KeyboardTest, EnterInAnEmptyListDoesNothing) {
    Start();
    OpenCategory(4);  // 料理 has no data file
    EXPECT_EQ(View().shownCount, 0);
    Key(VK_RETURN);
    EXPECT_EQ(View().viewMode, ViewMode::ResultMode);
    Key(VK_END);
    // End selects row number 0 when nothing is listed, so the Enter that follows has no hit to
    // open.
    EXPECT_EQ(View().selectedRow, 0);
    Key(VK_RETURN);
    Key(VK_NEXT);
    EXPECT_EQ(View().selectedRow, 0);
    Key(VK_RETURN);
    EXPECT_EQ(View().viewMode, ViewMode::ResultMode);
}

TEST_F(KeyboardTest, DownStopsAtTheLastHitOfAShortList) {
    Start();
    OpenCategory(0);
    ListOfHits(3);
    // The list must be shorter than the window, or a top row of 0 would not show that scrolling is
    // held back.
    ASSERT_GT(VisibleRows(), 3);
    for (int i = 0; i < 5; ++i) Key(VK_DOWN);
    EXPECT_EQ(View().selectedRow, 3);
    EXPECT_EQ(View().topRow, 0);
    for (int i = 0; i < 5; ++i) Key(VK_UP);
    EXPECT_EQ(View().selectedRow, 1);
    EXPECT_EQ(View().topRow, 0);
}

TEST_F(KeyboardTest, DownFromTheLastWholeRowScrollsTheList) {
    Start();
    OpenCategory(0);
    const int rows = VisibleRows();
    // The selection starts at row 1, so one press fewer than the visible rows reaches the last of
    // them.
    for (int i = 1; i < rows; ++i) Key(VK_DOWN);
    EXPECT_EQ(View().selectedRow, rows);
    EXPECT_EQ(View().topRow, 0);
    Key(VK_DOWN);
    EXPECT_EQ(View().selectedRow, rows + 1);
    EXPECT_EQ(View().topRow, 1);
    // Up from the first row scrolls back.
    for (int i = 0; i < rows - 1; ++i) Key(VK_UP);
    // With 10 visible rows, 9 presses take the selection from 11 to 2, the first visible row while
    // the top row is 1.
    EXPECT_EQ(View().selectedRow, 2);
    EXPECT_EQ(View().topRow, 1);
    Key(VK_UP);
    EXPECT_EQ(View().selectedRow, 1);
    EXPECT_EQ(View().topRow, 0);
}

TEST_F(KeyboardTest, HomeAndEndInRecordModeMoveTheHiddenList) {
    Start();
    OpenCategory(0);
    OpenHit(7);
    Key(VK_END);
    EXPECT_EQ(View().viewMode, ViewMode::RecordMode);
    EXPECT_EQ(View().selectedRow, 300);
    EXPECT_EQ(View().currentHit, 7);
    Key(VK_HOME);
    EXPECT_EQ(View().selectedRow, 1);
    EXPECT_EQ(View().topRow, 0);
    Key(VK_ESCAPE);
    EXPECT_EQ(View().viewMode, ViewMode::ResultMode);
    // The list keeps the row Home chose and does not return to the opened hit 7.
    EXPECT_EQ(View().selectedRow, 1);
    EXPECT_EQ(View().topRow, 0);
}

TEST_F(KeyboardTest, PageKeysPageTheListInResultMode) {
    Start();
    OpenCategory(0);
    const int rows = VisibleRows();
    Key(VK_NEXT);
    EXPECT_EQ(View().topRow, rows);
    // Selection and top row move by the same page, so the selection stays on the first visible
    // row.
    EXPECT_EQ(View().selectedRow, 1 + rows);
    Key(VK_PRIOR);
    EXPECT_EQ(View().topRow, 0);
    EXPECT_EQ(View().selectedRow, 1);
    // The toolbar's previous and next page the same way.
    Command(ids::CmdNext);
    EXPECT_EQ(View().topRow, rows);
    Command(ids::CmdPrev);
    EXPECT_EQ(View().topRow, 0);
}

}  // namespace
}  // namespace karuno::testing
