// Nothing makes the list read rows while a search passes over the data
// files: the repaints a search asks for paint the main window alone.
#include "browse/searches.h"
#include "tests/ui/program_fixture.h"

namespace karuno::testing {
namespace {

using namespace platform;

// Passes every call on to the program's windows and notes when the open
// data file is in use right after a repaint: only a paint of the list
// opens it during a search.
class WatchingUi : public UserInterface {
public:
    explicit WatchingUi(ui::Application& app) : app_(app) {}
    MessageAnswer ShowMessageBox(std::string_view text, std::string_view caption, MessageIcon icon,
                                 MessageButtons buttons, MessageOwner owner) override {
        return app_.ShowMessageBox(text, caption, icon, buttons, owner);
    }
    void RepaintStatusLine() override {
        app_.RepaintStatusLine();
        Check();
    }
    void RepaintMainWindow(bool erase) override {
        app_.RepaintMainWindow(erase);
        Check();
    }
    void ShowWaitCursor() override { app_.ShowWaitCursor(); }

    int repaints = 0;
    int rowsRead = 0;

private:
    void Check() {
        ++repaints;
        if (app_.engine.openData.openFile != 0) ++rowsRead;
    }
    ui::Application& app_;
};

TEST_F(ProgramTest, ListReadsNoRowDuringAWholeTextSearch) {
    Start();
    OpenCategory(0);
    // The list is on screen and waiting to be painted again.
    InvalidateRect(app->windows.boxList, nullptr, true);
    ASSERT_TRUE(IsWindowVisible(app->windows.boxList));
    ASSERT_NE(app->engine.openData.openFile, 0);  // the list's last paint left a file open

    // Every 映画 record of the fixture has an ID line "E0ffss-n": the pattern
    // matches throughout, so the list has rows to read at every repaint.
    app->engine.conditions.Clear();
    app->engine.conditions.SetSlot(0, "E0");
    WatchingUi watching(*app);
    ASSERT_TRUE(RunWholeTextSearch(app->engine, watching));

    EXPECT_GT(watching.repaints, 1);
    EXPECT_EQ(watching.rowsRead, 0);
    EXPECT_GT(app->engine.hits.hitCount, 0);
    // Afterwards the list paints from the message loop as usual.
    app->FullRepaint();
    Settle();
    EXPECT_NE(app->engine.openData.openFile, 0);
}

}  // namespace
}  // namespace karuno::testing
