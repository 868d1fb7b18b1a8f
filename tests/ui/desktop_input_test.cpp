// The keyboard, the wheel and the double click as Qt delivers them to the
// program's real windows.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <string>

#include "platform/inspect.h"
#include "resources/resource_ids.h"
#include "tests/ui/program_fixture.h"

namespace karuno::testing {
namespace {

using namespace platform;

// Sends synthesized keys, wheel turns and clicks to the program's own Qt widgets and then reads
// back the view state, the focus, the scroll position and the texts. StartShown comes first in
// each test, because the keys go to whatever widget has the focus, and there is none until a
// window is active. Press and Wheel end with Settle, so a check after them sees the program's
// reaction and not the state before it. Focus is asked in two ways: Focused compares Qt's focus
// widget, while HasKeyboard asks the platform layer.
class DesktopInputTest : public ProgramTest {
protected:
    // ASSERT macros return from the function they stand in, hence the void return type; a failure
    // here marks the test as failed but does not by itself end the calling test's body.
    void StartShown() {
        Start();
        QWidget* top = WidgetOf(app->windows.main)->window();
        // Activation is only a request to the window system; the wait below runs the event loop
        // until it is granted.
        top->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(top));
        Settle();
    }
    // A key pressed and released where the keyboard focus is.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Looked up anew for each key, since the key before may have moved the focus.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key, modifiers);
        Settle();
    }
    bool Focused(WindowHandle window) { return QApplication::focusWidget() == WidgetOf(window); }
    // Whether the keys typed now reach `window` (a painted window's keys
    // come through its client area).
    bool HasKeyboard(WindowHandle window) { return GetFocus() == window; }
    // The index of the focused button, or -1 when the focus is on something else or nowhere.
    int FocusedCategoryButton() {
        for (int i = 0; i < CategoryTotal; ++i)
            if (Focused(app->windows.categoryButtons[i])) return i;
        return -1;
    }
    // A negative delta turns the wheel toward the user and scrolls down, a positive one scrolls
    // up.
    void Wheel(QWidget* widget, int delta) {
        const QPoint at(10, 10);
        // The pixel delta stays null, so the angle delta alone carries the distance, as with a
        // plain mouse wheel.
        QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // sendEvent delivers before it returns and takes no ownership, so the event may live on
        // the stack.
        QApplication::sendEvent(widget, &wheel);
        Settle();
    }
};

TEST_F(DesktopInputTest, TitleScreenIsWorkedWithTheKeyboard) {
    StartShown();
    EXPECT_EQ(FocusedCategoryButton(), 0) << "the first category has the focus when the title screen shows";
    // Each row starts from the focus the row before left, so the order matters. The left column is
    // 0, 2, 4 and the right one 1, 3, 5: from 1, Down gives 3, Left gives 2, Down gives 4, and a
    // second Down stays at 4.
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int focused;
    };
    // Tab follows the categories' order; the arrows follow the two columns
    // (映画 書籍 料理 on the left, 音楽 探訪 雑学 on the right) and stop at
    // their ends.
    const Step steps[] = {
        {Qt::Key_Tab, Qt::NoModifier, 1},   {Qt::Key_Right, Qt::NoModifier, 1},
        {Qt::Key_Down, Qt::NoModifier, 3},  {Qt::Key_Left, Qt::NoModifier, 2},
        {Qt::Key_Left, Qt::NoModifier, 2},  {Qt::Key_Down, Qt::NoModifier, 4},
        {Qt::Key_Down, Qt::NoModifier, 4},  {Qt::Key_Right, Qt::NoModifier, 5},
        {Qt::Key_Up, Qt::NoModifier, 3},    {Qt::Key_Up, Qt::NoModifier, 1},
        {Qt::Key_Up, Qt::NoModifier, 1},    {Qt::Key_Left, Qt::NoModifier, 0},
        // After the last button Tab reaches the find box's row, then the
        // first button again.
        {Qt::Key_Backtab, Qt::ShiftModifier, -1}, {Qt::Key_Tab, Qt::NoModifier, 0},
    };
    for (const Step& step : steps) {
        Press(step.key, step.modifiers);
        EXPECT_EQ(FocusedCategoryButton(), step.focused) << "after key " << step.key;
    }
    // The steps ended on button 0, so Tab goes to button 1 and Return opens category 1.
    Press(Qt::Key_Tab);
    Press(Qt::Key_Return);
    EXPECT_EQ(View().viewMode, ViewMode::ResultMode);
    EXPECT_EQ(app->engine.curCategory, 1);
    EXPECT_EQ(FocusedCategoryButton(), -1) << "the keys belong to the main window in the list";

    Press(Qt::Key_Escape);
    EXPECT_EQ(View().viewMode, ViewMode::TitleMode);
    EXPECT_EQ(FocusedCategoryButton(), 1) << "back on the title screen at the category the list was of";
    // Home and End still act on the hidden list while a button has the focus.
    Press(Qt::Key_End);
    // Rows count from 1, so End in this list of 100 selects 100 and Home selects 1.
    EXPECT_EQ(View().selectedRow, 100);
    Press(Qt::Key_Home);
    EXPECT_EQ(View().selectedRow, 1);
    EXPECT_EQ(FocusedCategoryButton(), 1);
    // The focus is still on button 1; Left takes it to 0, and Space presses that button as Return
    // did before.
    Press(Qt::Key_Left);
    Press(Qt::Key_Space);
    EXPECT_EQ(View().viewMode, ViewMode::ResultMode);
    EXPECT_EQ(app->engine.curCategory, 0);
}

TEST_F(DesktopInputTest, RecordViewKeysActFromTheMemoAndTheRecordText) {
    StartShown();
    OpenCategory(0);
    OpenHit(2);
    // Kept for its file number and slot, by which the stored memo is looked up once the list is
    // back.
    const RecordRef hit = Hit(2);
    ASSERT_TRUE(Focused(app->windows.memoEdit)) << "the memo has the keyboard as the record opens";
    QTest::keyClicks(QApplication::focusWidget(), "seen twice");
    Press(Qt::Key_Escape);
    EXPECT_EQ(View().viewMode, ViewMode::ResultMode) << "Esc in the memo goes back to the list";
    EXPECT_EQ(StoredMemo(0, hit.fileNumber, hit.slot), "seen twice") << "and stores the memo first";

    // Page Down and Down in the memo step through the record's text as in
    // the main window; Page Down in the record text, too; Esc leaves.
    OpenHit(2);
    // The many line breaks make the text taller than its box; without a scroll range the
    // comparisons below could not succeed.
    SetWindowText(app->windows.recordEdit, std::string(400, '\n') + "end");
    Settle();
    auto* text = qobject_cast<QAbstractScrollArea*>(WidgetOf(app->windows.recordEdit));
    ASSERT_NE(text, nullptr);
    QScrollBar* bar = text->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Starts at the top, so that a later value above 0 can only come from the key.
    bar->setValue(0);
    SetFocus(app->windows.memoEdit);
    Press(Qt::Key_PageDown);
    // The memo keeps the focus, so Down is measured against where Page Down left the text.
    const int afterPage = bar->value();
    EXPECT_GT(afterPage, 0);
    Press(Qt::Key_Down);
    EXPECT_GT(bar->value(), afterPage);
    SetFocus(app->windows.recordEdit);
    const int before = bar->value();
    Press(Qt::Key_PageDown);
    EXPECT_GT(bar->value(), before);
    Press(Qt::Key_Escape);
    EXPECT_EQ(View().viewMode, ViewMode::ResultMode);
}

TEST_F(DesktopInputTest, WheelNotchesAreThreeLineScrolls) {
    StartShown();
    OpenCategory(0);
    QWidget* rows = WidgetOf(app->windows.boxList);
    // The bar is no child of the rows but is found under their common parent.
    QScrollBar* bar = rows->parentWidget()->findChild<QScrollBar*>();
    ASSERT_NE(bar, nullptr);
    Wheel(rows, -WHEEL_DELTA);
    // topRow counts from 0 and selectedRow from 1, so the top row 3 goes with the selection 4. The
    // two notches that follow add six rows, giving 9 and 10.
    EXPECT_EQ(View().topRow, 3);
    EXPECT_EQ(View().selectedRow, 4) << "the selection moves with the rows";
    // Over the scroll bar the same.
    Wheel(bar, -2 * WHEEL_DELTA);
    EXPECT_EQ(View().topRow, 9);
    EXPECT_EQ(View().selectedRow, 10);
    EXPECT_EQ(GetScrollPos(app->windows.boxList, SB_VERT), 9);
    // A high-resolution wheel: parts of a notch add up.
    for (int i = 0; i < 3; ++i) Wheel(rows, WHEEL_DELTA / 4);
    EXPECT_EQ(View().topRow, 9);
    // Three quarters of a notch left the list at 9; the fourth completes it and moves three rows
    // up, to 6.
    Wheel(rows, WHEEL_DELTA / 4);
    EXPECT_EQ(View().topRow, 6);
    EXPECT_EQ(View().selectedRow, 7);
    // Ten notches would be 30 rows, but only 6 lie above, so the list stops at its top.
    Wheel(rows, 10 * WHEEL_DELTA);
    EXPECT_EQ(View().topRow, 0);
    EXPECT_EQ(View().selectedRow, 1);
}

TEST_F(DesktopInputTest, DoubleClickOnARowOpensTheRecordAndNothingMore) {
    StartShown();
    OpenCategory(0);
    QWidget* rows = WidgetOf(app->windows.boxList);
    QWidget* top = rows->window();
    // Two pixels below the first row's height, thus just inside the second row; mapped to the
    // top-level window because the click goes to that window's handle.
    const QPoint onSecondRow = rows->mapTo(top, QPoint(40, app->metrics.lineHeight + 2));
    // Going through the window handle lets Qt choose the widget under the pointer, as for a real
    // mouse. A double click contains a whole single click, which already opens a record, so the
    // rest can land on the record view.
    QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, {}, onSecondRow);
    Settle();
    EXPECT_EQ(View().viewMode, ViewMode::RecordMode);
    EXPECT_EQ(View().currentHit, 2);
    // EM_GETSEL packs the start of the selection into the low word and its end into the high word;
    // equal halves mean a bare caret.
    const LongParam selection = SendMessage(app->windows.recordEdit, EM_GETSEL);
    EXPECT_EQ(LowWord(selection), HighWord(selection)) << "no word of the record is selected";
}

TEST_F(DesktopInputTest, ClickedRowOpensWithTheMemoWholeAndTheCaretAtItsEnd) {
    StartShown();
    OpenCategory(0);
    OpenHit(1);
    TypeMemo("Seen twice");
    Command(resources::CmdBack);
    Settle();
    QWidget* rows = WidgetOf(app->windows.boxList);
    QWidget* top = rows->window();
    const QPoint onFirstRow = rows->mapTo(top, QPoint(40, app->metrics.lineHeight / 2));
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, onFirstRow);
    Settle();
    ASSERT_EQ(View().viewMode, ViewMode::RecordMode);
    ASSERT_EQ(View().currentHit, 1);
    // Without Shift the key types a small x. Had the memo been selected on opening, the result
    // would be "x" alone.
    Press(Qt::Key_X);
    EXPECT_EQ(GetWindowText(app->windows.memoEdit), "Seen twicex") << "the first key typed is added, not put in the memo's place";
}

// Where the keyboard goes: each key from each place a user types in, as
// the help's key table says.
TEST_F(DesktopInputTest, EachKeyLeavesTheFocusWhereTheHelpSays) {
    StartShown();
    const WindowHandle findBox = app->listFind.box.Box();
    const WindowHandle titleFindBox = app->titleFind.box.Box();
    const auto openRecord = [&] {
        OpenCategory(0);
        Command(resources::CmdOpenRecord, MakeLong(3, 0));
    };
    // Leaves the list's find box focused and holding "zzz", which the Esc cases need: the first
    // Esc empties the box, and only the next one leaves it.
    const auto typeIntoFind = [&] {
        OpenCategory(0);
        app->listFind.box.Focus();
        QTest::keyClicks(QApplication::focusWidget(), "zzz");
        Settle();
    };
    // Both steps are stored as functions, so that they run in the loop below and not while the
    // table is built.
    struct Case {
        const char* place;
        std::function<void()> goThere;
        Qt::Key key;
        std::function<bool()> then;
        const char* expected;
    };
    // Some rows press a key of their own on the way: "list" presses Esc inside goThere, so its
    // Return is pressed after the list has been left.
    const Case cases[] = {
        {"memo", openRecord, Qt::Key_Escape,
         [&] { return View().viewMode == ViewMode::ResultMode && HasKeyboard(app->windows.boxList); },
         "the list, with the keyboard"},
        {"record text", [&] { openRecord(); SetFocus(app->windows.recordEdit); }, Qt::Key_Escape,
         [&] { return View().viewMode == ViewMode::ResultMode && HasKeyboard(app->windows.boxList); },
         "the list, with the keyboard"},
        {"record text", [&] { openRecord(); SetFocus(app->windows.recordEdit); }, Qt::Key_End,
         [&] { return View().selectedRow == View().shownCount && HasKeyboard(app->windows.recordEdit); },
         "the last row of the list selected"},
        {"memo", openRecord, Qt::Key_Tab, [&] { return HasKeyboard(findBox); }, "the find box"},
        {"record text", [&] { openRecord(); SetFocus(app->windows.recordEdit); }, Qt::Key_Tab,
         [&] { return HasKeyboard(app->windows.memoEdit); }, "the memo"},
        {"find box with text", typeIntoFind, Qt::Key_Escape,
         [&] { return HasKeyboard(findBox) && app->listFind.box.Text().empty(); }, "the box, emptied"},
        {"emptied find box", [&] { typeIntoFind(); Press(Qt::Key_Escape); }, Qt::Key_Escape,
         [&] { return HasKeyboard(app->windows.boxList); }, "the list"},
        {"find box", [&] { OpenCategory(0); app->listFind.box.Focus(); }, Qt::Key_Down,
         [&] { return HasKeyboard(app->windows.boxList) && View().selectedRow == 2; },
         "the list, its selection moved down"},
        {"list", [&] { OpenCategory(1); SetFocus(app->windows.boxList); Press(Qt::Key_Escape); }, Qt::Key_Return,
         [&] { return View().viewMode == ViewMode::ResultMode && app->engine.curCategory == 1; },
         "the list of the category it came from"},
        {"last category button", [&] { SetFocus(app->windows.categoryButtons[5]); }, Qt::Key_Tab,
         [&] { return HasKeyboard(titleFindBox); }, "the title screen's find box"},
    };
    for (const Case& c : cases) {
        // All cases share one EXPECT, so the trace is what tells which row failed.
        SCOPED_TRACE(std::string(c.place) + ", key " + std::to_string(c.key));
        // Sent twice because a case may end in a record, which is two steps from the title screen:
        // record to list, then list to title.
        Command(resources::CmdBack);
        Command(resources::CmdBack);
        Settle();
        c.goThere();
        // goThere may end in a bare SetFocus, which has to take effect before Press looks up the
        // focus.
        Settle();
        Press(c.key);
        EXPECT_TRUE(c.then()) << "expected: " << c.expected;
    }
}

TEST_F(DesktopInputTest, TogglingAnOptionKeepsTheQueryAsTyped) {
    StartShown();
    OpenCategory(0);
    app->listFind.box.Focus();
    QTest::keyClicks(QApplication::focusWidget(), "abc");
    Settle();
    // Found by its label among all buttons of the window; the visibility test passes over hidden
    // ones with the same text.
    QWidget* strong = nullptr;
    for (QAbstractButton* button : WidgetOf(app->windows.main)->window()->findChildren<QAbstractButton*>())
        if (button->isVisible() && button->text() == QString::fromUtf8("強")) strong = button;
    ASSERT_NE(strong, nullptr);
    QTest::mouseClick(strong, Qt::LeftButton);
    Settle();
    // Checked first, since the next key goes to whichever widget has the focus after the click.
    ASSERT_TRUE(HasKeyboard(app->listFind.box.Box()));
    QTest::keyClicks(QApplication::focusWidget(), "d");
    // This also shows that "abc" was not left selected and that the caret stayed at its end;
    // otherwise "d" would replace the text or land inside it.
    EXPECT_EQ(app->listFind.box.Text(), "abcd") << "typing after the click goes on with the query";
}

}  // namespace
}  // namespace karuno::testing
