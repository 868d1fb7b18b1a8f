// Under a dark colour scheme the painted windows are dark like the menus
// and edits; the toolbar pictures keep their own colours.
#include <QApplication>
#include <QCheckBox>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <cstdlib>

#include "platform/inspect.h"
#include "tests/ui/program_fixture.h"
#include "tests/ui/surface_grab.h"

namespace karuno::testing {
namespace {

using namespace platform;

class ThemeTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        light_ = QApplication::palette();
        QApplication::setPalette(DarkPalette(light_));
    }
    void TearDown() override {
        ProgramTest::TearDown();
        QApplication::setPalette(light_);
    }
    // Share of the pixels of a band of the image that have `color`.
    static double Share(const QImage& image, const QRect& band, Color color) {
        int matching = 0;
        int total = 0;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x, ++total)
                if (SameColour(image.pixel(x, y), color)) ++matching;
        return total == 0 ? 0.0 : static_cast<double>(matching) / total;
    }
    QPalette light_;
};

TEST_F(ThemeTest, SystemColoursComeFromTheDesktopPalette) {
    // COLOR_WINDOW follows the palette's Base (30), not its Window role (45); likewise the text
    // colour is Text (220), not WindowText (230).
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), Rgb(30, 30, 30));
    EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), Rgb(220, 220, 220));
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), Rgb(200, 120, 0));
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHTTEXT), Rgb(0, 0, 0));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), Rgb(60, 60, 60));
    EXPECT_EQ(GetSysColor(COLOR_BTNTEXT), Rgb(240, 240, 240));
}

TEST_F(ThemeTest, ListMainWindowAndToolbarUnderADarkScheme) {
    Start();
    OpenCategory(0);
    const QImage list = SurfaceOf(app->windows.boxList);
    const int lineHeight = app->metrics.lineHeight;
    const QRect selectedRow(0, 0, list.width(), lineHeight);
    const QRect secondRow(0, lineHeight, list.width(), lineHeight);
    // Over half is enough for a ground colour, because the letters cover part of the row; for the
    // text colour a single exact pixel will do.
    EXPECT_GT(Share(list, selectedRow, Rgb(200, 120, 0)), 0.5) << "the selected row in the scheme's highlight";
    EXPECT_GT(Share(list, secondRow, Rgb(30, 30, 30)), 0.5) << "the other rows on the scheme's window colour";
    EXPECT_GT(Share(list, secondRow, Rgb(220, 220, 220)), 0.0) << "in its text colour";

    const QImage main = SurfaceOf(app->windows.main);
    // Heading band right of "【映　画】" and left of the column headers.
    const QRect heading(main.width() / 3, 33, main.width() / 4, lineHeight - 2);
    EXPECT_EQ(Share(main, heading, Rgb(30, 30, 30)), 1.0) << "the main window's ground";
    const QRect status(0, main.height() - lineHeight, 20 * app->metrics.charWidth, lineHeight);
    EXPECT_GT(Share(main, status, Rgb(220, 220, 220)), 0.0) << "the status line's text follows the scheme";
    EXPECT_EQ(Share(main, status, Rgb(255, 255, 255)), 0.0) << "no white boxes behind text";
    // The grey strip and the pictures keep their colours.
    EXPECT_EQ(Share(main, QRect(main.width() - 40, 0, 40, 32), Rgb(128, 128, 128)), 1.0);
    const QImage button = SurfaceOf(app->windows.toolbarButtons[0]);
    // The band holds 60 * 28 = 1680 pixels, so more than 336 must be grey and more than 84 yellow.
    EXPECT_GT(Share(button, QRect(2, 2, 60, 28), Rgb(192, 192, 192)), 0.2) << "GI_SEARCH1's light grey ground";
    EXPECT_GT(Share(button, QRect(2, 2, 60, 28), Rgb(255, 255, 0)), 0.05) << "and its yellow beam";
}

// The title screen's check boxes (its find box's options) show their
// squares against the dark ground, ticked or not, as the captions show.
TEST_F(ThemeTest, CheckBoxSquaresStandOutFromADarkGround) {
    Start();
    QWidget* top = WidgetOf(app->windows.main)->window();
    const QList<QCheckBox*> boxes = top->findChildren<QCheckBox*>();
    int seen = 0;
    for (QCheckBox* box : boxes) {
        if (!box->isVisible()) continue;
        ++seen;
        for (const bool ticked : {false, true}) {
            SCOPED_TRACE((box->text() + (ticked ? " ticked" : " unticked")).toStdString());
            box->setChecked(ticked);
            const QImage shot = box->grab().toImage();
            QStyleOptionButton option;
            option.initFrom(box);
            const QRect square = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
            // The most any pixel of the square's edge stands out from the
            // ground (45, 45, 45).
            int contrast = 0;
            for (int x = square.left(); x <= square.right(); ++x)
                for (int y : {square.top(), square.bottom()})
                    contrast = std::max(contrast, std::abs(qGray(shot.pixel(x, y)) - 45));
            for (int y = square.top(); y <= square.bottom(); ++y)
                for (int x : {square.left(), square.right()})
                    contrast = std::max(contrast, std::abs(qGray(shot.pixel(x, y)) - 45));
            EXPECT_GE(contrast, 60) << "the square's edge";
        }
        box->setChecked(false);
    }
    EXPECT_EQ(seen, 3) << "あいまい検索, 強, ローマ字";
}

}  // namespace
}  // namespace karuno::testing
