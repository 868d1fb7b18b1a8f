// Pixels where they carry meaning: the highlighted row of the list, the
// toolbar's pressed state and its grey strip.
#include <QAbstractButton>
#include <QApplication>

#include "tests/ui/program_fixture.h"
#include "tests/ui/surface_grab.h"
#include "ui/toolbar.h"

namespace karuno::testing {
namespace {

using namespace platform;

constexpr const char* MainTitle = "KARUNO for Windows";

class PixelsTest : public ProgramTest {
protected:
    QWidget* Top() {
        QWidget* top = TopLevelWidget(MainTitle);
        EXPECT_NE(top, nullptr);
        return top;
    }
    // Share of the pixels of row band `row` (0-based) that have `color`.
    static double ShareOfColour(const QImage& image, int row, int lineHeight, Color color) {
        int matching = 0;
        int total = 0;
        for (int y = row * lineHeight; y < (row + 1) * lineHeight && y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x, ++total)
                if (SameColour(image.pixel(x, y), color)) ++matching;
        return total == 0 ? 0.0 : static_cast<double>(matching) / total;
    }
};

TEST_F(PixelsTest, ExactlyTheSelectedRowIsHighlighted) {
    Start();
    OpenCategory(0);
    Key(VK_DOWN);
    Key(VK_DOWN);  // hit 3
    Settle();
    QWidget* top = Top();
    ASSERT_NE(top, nullptr);
    const QImage list = GrabClientArea(top, app->windows.main, app->windows.boxList);
    const int lineHeight = app->metrics.lineHeight;
    const Color highlight = GetSysColor(COLOR_HIGHLIGHT);
    for (int row = 0; row < VisibleRows(); ++row) {
        SCOPED_TRACE(row);
        if (row == 2)
            EXPECT_GT(ShareOfColour(list, row, lineHeight, highlight), 0.5);
        else
            EXPECT_EQ(ShareOfColour(list, row, lineHeight, highlight), 0.0);
    }
    // Home repaints the whole list: the highlight moves to the first row.
    Scroll(SB_THUMBTRACK, 20);
    Key(VK_HOME);
    Settle();
    const QImage again = GrabClientArea(top, app->windows.main, app->windows.boxList);
    EXPECT_GT(ShareOfColour(again, 0, lineHeight, highlight), 0.5);
    for (int row = 1; row < VisibleRows(); ++row) EXPECT_EQ(ShareOfColour(again, row, lineHeight, highlight), 0.0);
}

TEST_F(PixelsTest, PressedToolbarButtonShowsTheSunkenFrameAndShiftsItsPicture) {
    Start();
    OpenCategory(0);
    // Its release opens the condition dialog: cancelled at once.
    SetDialogHandler([](WindowHandle dialog, const DialogTemplate&) { SendMessage(dialog, WM_COMMAND, IDCANCEL); });
    QWidget* top = Top();
    ASSERT_NE(top, nullptr);
    QAbstractButton* button = ButtonAt(top, app->windows.main, Rect{0, 0, 64, 32});
    ASSERT_NE(button, nullptr);
    const QImage raised = button->grab().toImage();

    PressButton(button);
    Settle();
    const QImage sunken = button->grab().toImage();
    ReleaseButton(button);
    Settle();
    const QImage releasedAgain = button->grab().toImage();

    ASSERT_EQ(raised.size(), QSize(64, 32));
    ASSERT_EQ(sunken.size(), QSize(64, 32));
    const Color white = Rgb(255, 255, 255);
    const Color black = Rgb(0, 0, 0);
    const Color face = Rgb(192, 192, 192);
    // Raised: white at the top left, black at the bottom right.
    EXPECT_TRUE(SameColour(raised.pixel(0, 0), white));
    EXPECT_TRUE(SameColour(raised.pixel(1, 20), white));
    EXPECT_TRUE(SameColour(raised.pixel(63, 31), black));
    EXPECT_TRUE(SameColour(raised.pixel(30, 30), black));
    // Sunken: black outside, a white band inside it, no bottom or right edge.
    EXPECT_TRUE(SameColour(sunken.pixel(0, 0), black));
    EXPECT_TRUE(SameColour(sunken.pixel(1, 20), black));
    EXPECT_TRUE(SameColour(sunken.pixel(3, 20), white));
    EXPECT_TRUE(SameColour(sunken.pixel(30, 2), white));
    // The picture itself sits two pixels further right and down.
    EXPECT_EQ(sunken.copy(4, 4, 60, 28), raised.copy(2, 2, 60, 28));
    EXPECT_TRUE(SameColour(raised.pixel(2, 2), face));
    // Released, it is raised again.
    EXPECT_EQ(releasedAgain, raised);
    SetDialogHandler({});
}

TEST_F(PixelsTest, GreyStripRunsToTheRightEdgeOutsideTheTitleScreen) {
    Start();
    QWidget* top = Top();
    ASSERT_NE(top, nullptr);
    const Color wall = Rgb(128, 128, 128);
    const QImage title = GrabClientArea(top, app->windows.main, app->windows.main);
    EXPECT_FALSE(SameColour(title.pixel(title.width() - 1, 5), wall));

    OpenCategory(0);
    ResizeClient(900, 600);
    const QImage result = GrabClientArea(top, app->windows.main, app->windows.main);
    EXPECT_TRUE(SameColour(result.pixel(899, 0), wall));
    EXPECT_TRUE(SameColour(result.pixel(899, 31), wall));
    EXPECT_TRUE(SameColour(result.pixel(850, 16), wall));  // right of the find box
    EXPECT_FALSE(SameColour(result.pixel(899, 33), wall));
}

// Where the find box takes a row of its own under the toolbar, the grey
// strip covers both rows and no more: the list's heading below stays on
// the window's ground, readable.
TEST_F(PixelsTest, TheFindBoxesOwnRowLeavesTheHeadingClear) {
    Start();
    QWidget* top = Top();
    ASSERT_NE(top, nullptr);
    OpenCategory(0);
    ResizeClient(640, 480);
    const int band = app->metrics.topBand;
    ASSERT_GT(band, ui::ToolbarHeight) << "a row of its own at 640 pixels";
    const Color wall = Rgb(128, 128, 128);
    const QImage result = GrabClientArea(top, app->windows.main, app->windows.main);
    EXPECT_TRUE(SameColour(result.pixel(639, band - 1), wall));
    for (int y = band; y < band + app->metrics.lineHeight; ++y)
        EXPECT_FALSE(SameColour(result.pixel(639, y), wall)) << "the heading's line at y " << y;
}

}  // namespace
}  // namespace karuno::testing
