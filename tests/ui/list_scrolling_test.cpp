// The result list's scroll requests and clicks.
#include "resources/resource_ids.h"
#include "tests/ui/program_fixture.h"

namespace karuno::testing {
namespace {

using namespace platform;

class ListScrollingTest : public ProgramTest {
protected:
    // The base SetUp has to run first, because it creates the window system that Start needs. The
    // category is opened before the rows are counted, so `rows` describes the list as the tests
    // find it.
    void SetUp() override {
        ProgramTest::SetUp();
        Start();
        OpenCategory(0);  // 300 hits
        rows = VisibleRows();
        // A fatal failure here keeps the test body from running with a list too low for its cases.
        ASSERT_GT(rows, 2);
    }
    // Writes the view state directly and sends no scroll request, so the scroll bar stays where it
    // was.
    void Place(int topRow, int selectedRow) {
        View().topRow = static_cast<std::int16_t>(topRow);
        View().selectedRow = static_cast<std::int16_t>(selectedRow);
    }
    // Counted at the starting window size; a test that resizes the window has to count again.
    int rows = 0;
    static constexpr int Shown = 300;
};

// `topRow` counts from 0 and `selectedRow` from 1: with `topRow` 10, the first line of the list
// shows hit 11.
struct ScrollCase {
    const char* name;
    int topRow, selectedRow;  // before
    unsigned code;
    int thumb;
    // after; -1 stands for Shown - rows
    int expectTop, expectSelected;
};

TEST_F(ListScrollingTest, RequestsMoveTheViewAndTheSelection) {
    // With 20 visible rows this is 280, and the last page shows hits 281 to 300.
    const int last = Shown - rows;  // the top row of the last full page
    const ScrollCase cases[] = {
        {"line down", 0, 1, SB_LINEDOWN, 0, 1, 2},
        {"line down at the end", last, Shown, SB_LINEDOWN, 0, last, Shown},
        {"line up", 5, 9, SB_LINEUP, 0, 4, 8},
        {"line up at the top", 0, 1, SB_LINEUP, 0, 0, 1},
        {"line up at the top, selection below", 0, 4, SB_LINEUP, 0, 0, 3},
        {"page down", 0, 1, SB_PAGEDOWN, 0, rows, 1 + rows},
        {"page down near the end", last - 2, last, SB_PAGEDOWN, 0, last, last + rows},
        {"page down at the end keeps the selection on the list", last, Shown - 1, SB_PAGEDOWN, 0, last, Shown},
        {"page up", 2 * rows, 2 * rows + 3, SB_PAGEUP, 0, rows, rows + 3},
        {"page up near the top keeps the selection", 2, rows, SB_PAGEUP, 0, 0, rows},
        {"thumb tracking", 0, 4, SB_THUMBTRACK, 50, 50, 4},
        {"thumb release changes nothing", 50, 4, SB_THUMBPOSITION, 70, 50, 4},
        {"end scroll changes nothing", 50, 4, SB_ENDSCROLL, 0, 50, 4},
        {"top", 40, 45, SB_TOP, 0, 0, 1},
        {"bottom", 0, 1, SB_BOTTOM, 0, last, Shown},
    };
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One window serves all the cases, so both values are set anew before each request.
        Place(c.topRow, c.selectedRow);
        Scroll(c.code, c.thumb);
        EXPECT_EQ(View().topRow, c.expectTop);
        EXPECT_EQ(View().selectedRow, c.expectSelected);
        // When a request leaves the top row alone, the bar may still stand where an earlier case
        // put it, so it is compared only after a move.
        if (c.expectTop != c.topRow) {
            EXPECT_EQ(GetScrollPos(app->windows.boxList, SB_VERT), c.expectTop);
        }
    }
}

TEST_F(ListScrollingTest, ScrollBarFollowsTheView) {
    Scroll(SB_THUMBTRACK, 120);
    EXPECT_EQ(GetScrollPos(app->windows.boxList, SB_VERT), 120);
    Scroll(SB_TOP);
    EXPECT_EQ(GetScrollPos(app->windows.boxList, SB_VERT), 0);
}

// The bar's range ends at the top row of the last full page, after the
// opening and after a refill in a list of another height.
TEST_F(ListScrollingTest, ScrollRangeEndsAtTheLastFullPage) {
    // Asks for a position far beyond the range and reads back what the bar made of it, which is
    // the end of the range.
    const auto rangeEnd = [this] {
        SetScrollPos(app->windows.boxList, SB_VERT, 100000, false);
        return GetScrollPos(app->windows.boxList, SB_VERT);
    };
    EXPECT_EQ(rangeEnd(), Shown - rows);
    ResizeClient(800, 400);
    Settle();
    // With an unchanged row count the second check would pass on the old range too.
    ASSERT_NE(VisibleRows(), rows);
    Command(resources::CmdToggleOrder);
    EXPECT_EQ(rangeEnd(), Shown - VisibleRows());
}

TEST_F(ListScrollingTest, ListLowerThanOneLinePagesByOneRow) {
    ResizeClient(800, 36 + 2 * app->metrics.lineHeight + 4);
    // A page of zero rows would not move at all; the test expects a step of one instead.
    ASSERT_EQ(VisibleRows(), 0);
    Scroll(SB_PAGEDOWN);
    EXPECT_EQ(View().topRow, 1);
    EXPECT_EQ(View().selectedRow, 1);
    Scroll(SB_PAGEUP);
    EXPECT_EQ(View().topRow, 0);
}

TEST_F(ListScrollingTest, ClickOpensTheRowUnderTheMouseEvenPartlyVisible) {
    const int lineHeight = app->metrics.lineHeight;
    // Make the list half a line taller than its whole rows.
    const int spare = app->metrics.listHeight % lineHeight;
    // With a line height of 16 and a list height of 330, `spare` is 10 and the client area changes
    // by 8 - 10 = -2. The list is then 328 high: 20 whole rows and half a line.
    ResizeClient(800, app->metrics.clientHeight + lineHeight / 2 - spare);
    rows = VisibleRows();
    ASSERT_GT(app->metrics.listHeight % lineHeight, 0);
    Scroll(SB_THUMBTRACK, 10);
    // The click lands one pixel into the partly visible line. With 20 whole rows and top row 10,
    // that line shows hit 31.
    ClickList(100, rows * lineHeight + 1);
    EXPECT_EQ(View().viewMode, ViewMode::RecordMode);
    EXPECT_EQ(View().currentHit, 10 + rows + 1);
    EXPECT_EQ(View().selectedRow, 10 + rows + 1);
}

TEST_F(ListScrollingTest, ClickBelowTheLastHitIsIgnored) {
    Scroll(SB_BOTTOM);
    // Set directly, since a scroll request stops at the last full page and would leave no empty
    // lines below the last hit.
    View().topRow = static_cast<std::int16_t>(Shown - 2);  // two hits left in view
    // The third line would be hit 301, which does not exist; the click further down on the second
    // line is hit 300.
    ClickList(10, 2 * app->metrics.lineHeight + 1);
    EXPECT_EQ(View().viewMode, ViewMode::ResultMode);
    ClickList(10, app->metrics.lineHeight + 1);
    EXPECT_EQ(View().viewMode, ViewMode::RecordMode);
    EXPECT_EQ(View().currentHit, Shown);
}

TEST_F(ListScrollingTest, StepsInRecordModeKeepTheLastViewedHitInView) {
    // Stepping forward from the last whole row scrolls by one; from higher up
    // it does not.
    OpenHit(rows - 1);
    Command(resources::CmdNext);
    EXPECT_EQ(View().currentHit, rows);
    EXPECT_EQ(View().topRow, 0);
    Command(resources::CmdNext);
    EXPECT_EQ(View().currentHit, rows + 1);
    EXPECT_EQ(View().topRow, 1);
    EXPECT_EQ(GetScrollPos(app->windows.boxList, SB_VERT), 1);
    Command(resources::CmdPrev);
    Command(resources::CmdPrev);
    EXPECT_EQ(View().currentHit, rows - 1);
    EXPECT_EQ(View().topRow, 1);
    // Only `rows` - 2 steps are needed to reach hit 1, so the last two also show that stepping
    // stops there.
    for (int i = 0; i < rows; ++i) Command(resources::CmdPrev);
    EXPECT_EQ(View().currentHit, 1);
    EXPECT_EQ(View().topRow, 0);
    Command(resources::CmdBack);
    EXPECT_EQ(View().selectedRow, 1);
}

}  // namespace
}  // namespace karuno::testing
