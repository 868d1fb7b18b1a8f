// The painted windows at twice the size (its main sets QT_SCALE_FACTOR=2): text
// is drawn at the screen's resolution, not drawn small and enlarged.
#include <QPixmap>
#include <QWidget>

#include "platform/inspect.h"
#include "tests/ui/program_fixture.h"

namespace karuno::testing {
namespace {

using namespace platform;

// Of the aligned 2 x 2 squares of device pixels that hold some of the
// text, the share whose four pixels differ. A picture drawn at one device
// pixel to two window pixels and enlarged has none: each square is one
// enlarged pixel.
double ShareOfFineSquares(const QImage& shot, QRgb background) {
    int inked = 0;
    int fine = 0;
    for (int y = 0; y + 1 < shot.height(); y += 2) {
        for (int x = 0; x + 1 < shot.width(); x += 2) {
            const QRgb a = shot.pixel(x, y), b = shot.pixel(x + 1, y), c = shot.pixel(x, y + 1),
                       d = shot.pixel(x + 1, y + 1);
            if (a == background && b == background && c == background && d == background) continue;
            ++inked;
            if (!(a == b && b == c && c == d)) ++fine;
        }
    }
    return inked == 0 ? 0.0 : static_cast<double>(fine) / inked;
}

class ScaledPaintingTest : public ProgramTest {};

TEST_F(ScaledPaintingTest, TextEdgesAreSharpAtScaleTwo) {
    Start();
    OpenCategory(0);
    struct Shown {
        const char* what;
        WindowHandle window;
    };
    const Shown windows[] = {{"result list", app->windows.boxList}, {"main window", app->windows.main}};
    for (const Shown& shown : windows) {
        QWidget* widget = WidgetOf(shown.window);
        ASSERT_EQ(widget->devicePixelRatioF(), 2.0) << "QT_SCALE_FACTOR=2 is set by the main";
        const QImage shot = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shot.size(), widget->size() * 2) << shown.what;
        // Only the text: the rows of the list, the heading and status line
        // of the main window.
        const QImage text = shown.window == app->windows.main
                                ? shot.copy(0, 2 * 32, shot.width(), 2 * app->metrics.lineHeight)
                                : shot.copy(0, 2 * app->metrics.lineHeight, shot.width(), 4 * app->metrics.lineHeight);
        const double share = ShareOfFineSquares(text, qRgb(255, 255, 255));
        EXPECT_GT(share, 0.3) << shown.what << ": the glyphs are enlarged pixels";
    }
    // The surface itself holds the device pixels.
    EXPECT_EQ(SurfaceOf(app->windows.boxList).size(), WidgetOf(app->windows.boxList)->size() * 2);
}

}  // namespace
}  // namespace karuno::testing
