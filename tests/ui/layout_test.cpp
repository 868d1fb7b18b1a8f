// Every paint lays the children of the mode out afresh for the client size.
#include <QWidget>

#include <algorithm>
#include <vector>

#include "platform/inspect.h"
#include "tests/ui/program_fixture.h"
#include "ui/toolbar.h"

namespace karuno::testing {
namespace {

using namespace platform;

// Resizes the client area, then compares the children's rectangles with positions worked out from
// the client size, the line height and the character width. Rectangles are given as left, top,
// right, bottom. Sizes must be set before the rectangles are read.
struct Size2 {
    int width, height;
};
// The sizes shrink and then grow, so a position left over from the previous size shows up either
// way.
constexpr Size2 Sizes[] = {{800, 600}, {640, 400}, {1000, 700}};

TEST_F(ProgramTest, ResultAndRecordModesFollowTheClientSize) {
    Start();
    OpenCategory(0);
    const int lh = app->metrics.lineHeight;
    const int cw = app->metrics.charWidth;
    for (const Size2& size : Sizes) {
        SCOPED_TRACE(size.width);
        const int w = size.width;
        const int h = size.height;
        ResizeClient(w, h);
        // The toolbar's row, and the find box's own row where the window is
        // too narrow for it beside the toolbar (see the test below).
        const int band = app->metrics.topBand;
        if (w >= 800) {
            EXPECT_EQ(band, 32);
        }
        EXPECT_EQ(GetWindowRect(app->windows.boxList), (Rect{4, lh + band, w - 4, h - 4 - lh}));
        EXPECT_EQ(app->metrics.listWidth, GetClientRect(app->windows.boxList).Width());
        for (int i = 0; i < ui::ToolbarButtonTotal; ++i)
            EXPECT_EQ(GetWindowRect(app->windows.toolbarButtons[i]), (Rect{64 * i, 0, 64 * i + 64, 32}));

        OpenHit(1);
        const int memoHeight = 3 * lh / 2;
        EXPECT_EQ(GetWindowRect(app->windows.recordEdit), (Rect{4, band + 2, w - 4, h - 4 - memoHeight}));
        EXPECT_EQ(GetWindowRect(app->windows.memoEdit),
                  (Rect{7 * cw + 4, h - memoHeight - 2, w - 4, h - 2}));
        EXPECT_FALSE(IsWindowVisible(app->windows.boxList));
        SendMessage(app->windows.main, WM_KEYDOWN, VK_ESCAPE, 1);
        Settle();
    }
}

TEST_F(ProgramTest, TitleButtonsStandInTwoColumnsOfThree) {
    Start();
    const int lh = app->metrics.lineHeight;
    const int cw = app->metrics.charWidth;
    // A window too short for a seventh of its height draws everything at the top.
    for (const Size2& size : {Size2{800, 600}, Size2{700, 6}}) {
        SCOPED_TRACE(size.height);
        ResizeClient(size.width, size.height);
        // Integer division: a height of 600 gives 85, a height of 6 gives 0 and so puts every row
        // at y 0.
        const int step = size.height / 7;
        for (int i = 0; i < CategoryTotal; ++i) {
            // Even buttons go left of the centre and odd ones right. At 800 by 600, button 5 is in
            // the right column at y (2 + 4) * 85 = 510.
            const int x = i % 2 == 0 ? size.width / 2 - 30 * cw : size.width / 2 + 5 * cw;
            const int y = (i / 2 + 4) * step;
            EXPECT_EQ(GetWindowRect(app->windows.categoryButtons[i]), (Rect{x, y, x + 25 * cw, y + 3 * lh / 2}));
            EXPECT_TRUE(IsWindowVisible(app->windows.categoryButtons[i]));
        }
    }
}

// The find box and every option of it are whole on screen at every width
// from 640 pixels up, beside the toolbar where they fit, else in a row of
// their own above the list; nothing covers a toolbar button.
TEST_F(ProgramTest, FindBoxAndItsOptionsAreOnScreenAtEveryWidth) {
    Start();
    OpenCategory(0);
    QWidget* top = WidgetOf(app->windows.main);
    for (int width : {640, 720, 800, 1000}) {
        SCOPED_TRACE(width);
        ResizeClient(width, 480);
        const Rect list = GetWindowRect(app->windows.boxList);
        std::vector<QWidget*> buttons;
        for (WindowHandle button : app->windows.toolbarButtons) buttons.push_back(WidgetOf(button));
        // The controls above the list that are no toolbar button.
        std::vector<QWidget*> row;
        for (QWidget* child : top->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible() && child->y() < list.top &&
                std::find(buttons.begin(), buttons.end(), child) == buttons.end())
                row.push_back(child);
        ASSERT_GE(row.size(), 3u) << "the box and its two options";
        for (QWidget* control : row) {
            SCOPED_TRACE(control->metaObject()->className());
            EXPECT_GE(control->x(), 0);
            EXPECT_LE(control->x() + control->width(), width) << "cut off at the right";
            EXPECT_LE(control->y() + control->height(), list.top) << "over the list";
            for (int i = 0; i < ui::ToolbarButtonTotal; ++i) {
                const Rect button = GetWindowRect(app->windows.toolbarButtons[i]);
                const bool apart = control->x() >= button.right || control->x() + control->width() <= button.left ||
                                   control->y() >= button.bottom;
                EXPECT_TRUE(apart) << "covers toolbar button " << i;
            }
        }
    }
}

}  // namespace
}  // namespace karuno::testing
