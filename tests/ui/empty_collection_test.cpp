// A collection without a single record explains itself on the title
// screen, under the category buttons: the folder read and how to fill it.
// A collection with records shows nothing there.
#include <QImage>

#include "platform/inspect.h"
#include "tests/support/ink_rows.h"
#include "tests/support/sjis.h"
#include "tests/ui/program_fixture.h"
#include "ui/empty_collection.h"

namespace karuno::testing {
namespace {

using namespace platform;

class EmptyCollectionTest : public ProgramTest {
protected:
    // The painted title screen from just under the last row of buttons down.
    QImage UnderTheButtons() {
        Settle();
        const QImage screen = SurfaceOf(app->windows.main);
        const ui::Metrics& m = app->metrics;
        const int top = 6 * (m.clientHeight / 7) + (3 * m.lineHeight) / 2;
        return screen.copy(0, top, screen.width(), screen.height() - top);
    }
};

TEST_F(EmptyCollectionTest, TheTitleScreenNamesTheFolderAndHowToFillIt) {
    Start(generator::GeneratorOptions{});
    ASSERT_TRUE(ui::CollectionIsEmpty(app->engine.collection));
    const QImage note = UnderTheButtons();
    // Three lines of text, each of them whole.
    EXPECT_GE(InkRows(note, 0), 2 * app->metrics.lineHeight);
    EXPECT_LE(InkRows(note, 0), 3 * app->metrics.lineHeight);

    const std::vector<std::string> lines = ui::EmptyCollectionNote(dir.path());
    std::string all;
    for (const std::string& line : lines) all += Utf8(line) + "\n";
    EXPECT_NE(all.find(dir.path()), std::string::npos) << all;
    EXPECT_NE(all.find(".KRN"), std::string::npos) << all;
    EXPECT_NE(all.find("krn pack"), std::string::npos) << all;
    // Every line fits the window's width at its size.
    for (const std::string& line : lines) EXPECT_LE(static_cast<int>(line.size()) * app->metrics.charWidth, 800) << Utf8(line);
}

// In a window of the size the program opens with (720 x 540 with its
// frame and menu bar), the third line is as whole as in a taller one.
TEST_F(EmptyCollectionTest, TheNoteIsWholeAtTheDefaultWindowSize) {
    Start(generator::GeneratorOptions{});
    const int tall = InkRows(UnderTheButtons(), 0);
    ASSERT_GE(tall, 2 * app->metrics.lineHeight);
    const Rect frame = GetWindowRect(app->windows.main);
    MoveWindow(app->windows.main, frame.left, frame.top, 720, 540, true);
    Settle();
    EXPECT_EQ(InkRows(UnderTheButtons(), 0), tall) << "client height " << app->metrics.clientHeight;
}

TEST_F(EmptyCollectionTest, ACollectionWithRecordsShowsNoNote) {
    Start();
    ASSERT_FALSE(ui::CollectionIsEmpty(app->engine.collection));
    EXPECT_LE(InkRows(UnderTheButtons(), 0), 0);
}

}  // namespace
}  // namespace karuno::testing
