// What a find-as-you-type box needs of the layer: marks in a multi-line
// edit, accelerators that reach the window from inside its edits, and
// messages posted from another thread.

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <cmath>
#include <thread>

#include "tests/platform/fixture.h"
#include "tests/support/sjis.h"

namespace karuno::platform::testing {
namespace {

using karuno::testing::Sjis;

TEST_F(PlatformTest, MarksShowInTheHighlightColoursUntilTheTextIsSetAgain) {
    const WindowHandle parent = TopLevel();
    const WindowHandle record = CreateWindow(
        "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 0, 0, 300, 60,
        parent, {}, 0);
    std::string text = Sjis("題名：ロック\r\n");
    for (int i = 2; i <= 40; ++i) text += "line " + std::to_string(i) + "\r\n";
    text += Sjis("最後のロック\r\n");
    SetWindowText(record, text);
    auto* edit = qobject_cast<QPlainTextEdit*>(WidgetOf(record));
    ASSERT_NE(edit, nullptr);

    // Bytes: ロック at 6..12 of the first line; in the last line after 最後の.
    const auto last = static_cast<unsigned>(text.rfind(Sjis("ロック")));
    const EditMark marks[] = {{last, last + 6}, {6, 12}};
    SendMessage(record, EM_SETMARKS, 2, reinterpret_cast<LongParam>(marks));
    const QList<QTextEdit::ExtraSelection> shown = edit->extraSelections();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].cursor.selectedText(), QStringLiteral("ロック"));
    EXPECT_EQ(shown[0].cursor.block().blockNumber(), 0);
    EXPECT_EQ(shown[1].cursor.block().blockNumber(), 40);
    // Before F3 went to one, no mark is the current one: all are pale.
    const QColor highlight = edit->palette().color(QPalette::Active, QPalette::Highlight);
    for (const QTextEdit::ExtraSelection& mark : shown) {
        EXPECT_NE(mark.format.background().color(), highlight);
        EXPECT_EQ(mark.format.foreground().color(), edit->palette().color(QPalette::Active, QPalette::Text));
    }

    // The second mark lies out of view: showing it scrolls there, without a
    // selection, and underlines it.
    QScrollBar* bar = edit->verticalScrollBar();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(SendMessage(record, EM_SHOWMARK, 1), 2);
    EXPECT_GT(bar->value(), 0);
    EXPECT_FALSE(edit->textCursor().hasSelection());
    // The current mark stands out from the others: the highlight colours
    // and an underline, in a light and in a dark palette.
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark palette" : "light palette");
        if (dark) {
            QPalette palette = edit->palette();
            palette.setColor(QPalette::Base, QColor(30, 30, 30));
            palette.setColor(QPalette::Text, QColor(220, 220, 220));
            palette.setColor(QPalette::Highlight, QColor(60, 110, 200));
            palette.setColor(QPalette::HighlightedText, Qt::white);
            edit->setPalette(palette);
            SendMessage(record, EM_SHOWMARK, 1);
        }
        const QPalette& palette = edit->palette();
        const QList<QTextEdit::ExtraSelection> now = edit->extraSelections();
        ASSERT_EQ(now.size(), 2);
        EXPECT_TRUE(now[1].format.fontUnderline());
        EXPECT_FALSE(now[0].format.fontUnderline());
        EXPECT_EQ(now[1].format.background().color(), palette.color(QPalette::Active, QPalette::Highlight));
        EXPECT_EQ(now[1].format.foreground().color(), palette.color(QPalette::Active, QPalette::HighlightedText));
        const QColor other = now[0].format.background().color();
        const QColor base = palette.color(QPalette::Active, QPalette::Base);
        EXPECT_NE(other, base) << "another mark still shows";
        EXPECT_NE(other, palette.color(QPalette::Active, QPalette::Highlight));
        // The pale mark lies between the text's ground and the highlight.
        EXPECT_LT(std::abs(other.lightness() - base.lightness()),
                  std::abs(palette.color(QPalette::Active, QPalette::Highlight).lightness() - base.lightness()));
    }
    // One in view is shown where it is.
    const int scrolled = bar->value();
    SendMessage(record, EM_SHOWMARK, 1);
    EXPECT_EQ(bar->value(), scrolled);

    SetWindowText(record, "other");
    EXPECT_TRUE(edit->extraSelections().isEmpty());
    EXPECT_EQ(SendMessage(record, EM_SHOWMARK, 0), 0);
}

TEST_F(PlatformTest, AcceleratorsReachTheWindowFromInsideItsEdits) {
    const WindowHandle window = TopLevel();
    const WindowHandle box = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 200, 24, window, {}, 7);
    const Accelerator keys[] = {{FCONTROL, 'F', 300}, {0, VK_F1 + 2, 301}, {FSHIFT, VK_F1 + 2, 302}};
    ASSERT_TRUE(SetAccelerators(window, keys));
    EXPECT_FALSE(SetAccelerators(box, keys));
    QWidget* top = WidgetOf(window)->window();
    top->activateWindow();
    WidgetOf(box)->setFocus();
    QApplication::setActiveWindow(top);

    QTest::keyClick(WidgetOf(box), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(WidgetOf(box), Qt::Key_F3);
    QTest::keyClick(WidgetOf(box), Qt::Key_F3, Qt::ShiftModifier);
    std::vector<WordParam> commands;
    for (const Received& r : Messages(window, WM_COMMAND))
        if (HighWord(r.longParam) == 1) commands.push_back(r.wordParam);
    EXPECT_EQ(commands, (std::vector<WordParam>{300, 301, 302}));
    EXPECT_EQ(GetWindowText(box), "");  // the letter did not go into the box

}

// Keys a line edit takes for itself reach the window when they are its
// accelerators: Ctrl+E (the end of the line on X11) always, Ctrl+Z once
// the box has nothing of the user's left to take back.
TEST_F(PlatformTest, AcceleratorsTheEditWouldTakeReachTheWindow) {
    const WindowHandle window = TopLevel();
    const WindowHandle box = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 200, 24, window, {}, 7);
    const Accelerator keys[] = {{FCONTROL, 'E', 310}, {FCONTROL, 'Z', 311}};
    ASSERT_TRUE(SetAccelerators(window, keys));
    QWidget* top = WidgetOf(window)->window();
    top->activateWindow();
    WidgetOf(box)->setFocus();
    QApplication::setActiveWindow(top);
    const auto commands = [&] {
        std::vector<WordParam> found;
        for (const Received& r : Messages(window, WM_COMMAND))
            if (HighWord(r.longParam) == 1) found.push_back(r.wordParam);
        return found;
    };

    QTest::keyClick(WidgetOf(box), Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(commands(), (std::vector<WordParam>{310}));
    QTest::keyClicks(WidgetOf(box), "ab");
    QTest::keyClick(WidgetOf(box), Qt::Key_Z, Qt::ControlModifier);  // the box's own undo
    EXPECT_EQ(GetWindowText(box), "");
    EXPECT_EQ(commands(), (std::vector<WordParam>{310}));
    QTest::keyClick(WidgetOf(box), Qt::Key_Z, Qt::ControlModifier);  // nothing left in the box
    EXPECT_EQ(commands(), (std::vector<WordParam>{310, 311}));
}

TEST_F(PlatformTest, AMessagePostedFromAnotherThreadArrivesInTheLoop) {
    const WindowHandle window = TopLevel();
    std::thread([window] { EXPECT_TRUE(PostMessage(window, WM_USER + 5, 42, 7)); }).join();
    EXPECT_TRUE(Messages(window, WM_USER + 5).empty());  // not before the loop runs
    DispatchPendingMessages();
    const std::vector<Received> arrived = Messages(window, WM_USER + 5);
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0].wordParam, 42u);
    EXPECT_EQ(arrived[0].longParam, 7);
}

}  // namespace
}  // namespace karuno::platform::testing
