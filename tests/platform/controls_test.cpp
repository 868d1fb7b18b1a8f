// Controls: what an edit control lets in, its modified state, copying and
// selection; owner-drawn buttons and their item states.

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <vector>

#include "platform/desktop_start.h"
#include "tests/platform/fixture.h"
#include "tests/support/sjis.h"

namespace karuno::platform::testing {
namespace {

using karuno::testing::Sjis;

// Drives edit and button windows from both sides: the program's side through window handles and
// messages, the user's side through the Qt widget behind the same handle. The edit tests share a
// parent and a single-line edit made in SetUp; they enter text through the widget and read back
// text, selection and modified state through the handle. The later tests make their own windows on
// the plain fixture and look at menus, accessibility and owner drawing. Text read through a handle
// is code page 932 bytes, while the widget holds Unicode, so limits and selections count bytes and
// caret positions count characters.
class EditTest : public PlatformTest {
protected:
    void SetUp() override {
        parent = TopLevel();
        memo = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 300, 24, parent, {}, 201);
        ASSERT_TRUE(memo);
        line = qobject_cast<QLineEdit*>(WidgetOf(memo));
        ASSERT_NE(line, nullptr);
    }

    // Goes through the widget's own paste, so the text meets the same checks as a user's. It
    // replaces the clipboard of the whole application, so a test that reads the clipboard has to
    // clear it first.
    void Paste(const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        line->paste();
    }

    // Plays an input method in two steps: the first event shows the text as still being composed,
    // the second, with an empty preedit, ends that and commits it. sendEvent returns only after
    // delivery, so the events can live on the stack and the result can be read at once.
    void Compose(const QString& text) {
        QInputMethodEvent preedit(text, {});
        QApplication::sendEvent(line, &preedit);
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(line, &commit);
    }

    WindowHandle parent;
    WindowHandle memo;
    // The widget behind memo, not owned here. SetUp asserts that it is there, and googletest skips
    // the test body after a fatal failure in SetUp, so tests use it unchecked.
    QLineEdit* line = nullptr;
};

TEST_F(EditTest, WhatTheUserEntersIsCutToTheByteLimitAndToCodePage932) {
    enum class Way { Type, Paste, Compose };
    struct Case {
        const char* name;
        // Counted in bytes of code page 932. With 5, あ and い take four bytes and う needs two where
        // one is left, so four bytes go in. The rows with 0 expect their text to go in, so 0 does
        // not mean no room.
        unsigned limit;
        Way way;
        QString entered;
        std::string expected;
    };
    const Case cases[] = {
        {"typing stops at the limit", 4, Way::Type, QStringLiteral("abcdef"), "abcd"},
        {"a paste is cut to the limit", 4, Way::Paste, QStringLiteral("あいう"), Sjis("あい")},
        {"a character never goes in by half", 5, Way::Paste, QStringLiteral("あいう"), Sjis("あい")},
        {"a character outside code page 932 is refused", 0, Way::Paste, QStringLiteral("a\U0001F600b\u00E9c"), "abc"},
        {"NEC and IBM extensions are kept", 0, Way::Paste, QStringLiteral("①～髙"), Sjis("①～髙")},
        {"composed input goes in", 58, Way::Compose, QStringLiteral("漢字"), Sjis("漢字")},
        {"composed input outside code page 932 is refused", 58, Way::Compose, QStringLiteral("\U0001F600"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One edit serves all the cases, so the text of the case before must go, or it would take
        // up room under the new limit.
        SetWindowText(memo, "");
        SendMessage(memo, EM_LIMITTEXT, c.limit);
        line->setFocus();
        switch (c.way) {
            case Way::Type: QTest::keyClicks(line, c.entered); break;
            case Way::Paste: Paste(c.entered); break;
            case Way::Compose: Compose(c.entered); break;
        }
        EXPECT_EQ(GetWindowText(memo), c.expected);
    }
}

TEST_F(EditTest, InsertingInTheMiddleKeepsTheRestAndTheLimit) {
    SetWindowText(memo, Sjis("あいう"));
    SendMessage(memo, EM_LIMITTEXT, 8);
    // The caret counts characters, so 1 is after あ although that is two bytes. Six of the eight
    // bytes are in use, which leaves room for x and y, and the caret ends at 1 + 2 = 3.
    line->setCursorPosition(1);
    Paste(QStringLiteral("xyz"));
    EXPECT_EQ(GetWindowText(memo), Sjis("あxyいう")) << "two of three fit";
    EXPECT_EQ(line->cursorPosition(), 3);
}

TEST_F(EditTest, AnEditThatDoesNotScrollTakesOnlyWhatItsWidthShows) {
    const QString many(40, u'W');
    for (unsigned scrolling : {0u, static_cast<unsigned>(ES_AUTOHSCROLL)}) {
        WindowHandle box = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | scrolling, 0, 40, 60, 24, parent, {}, 101);
        auto* narrow = qobject_cast<QLineEdit*>(WidgetOf(box));
        ASSERT_NE(narrow, nullptr);
        narrow->setFocus();
        QTest::keyClicks(narrow, many);
        std::size_t taken = GetWindowText(box).size();
        if (scrolling != 0) {
            EXPECT_EQ(taken, 40u);
        } else {
            EXPECT_GT(taken, 0u);
            EXPECT_LT(taken, 40u);
            // How many letters fit depends on the font, so the test measures the text taken
            // against the box's 60 pixels instead of naming a count.
            EXPECT_LT(QFontMetrics(narrow->font()).horizontalAdvance(narrow->text()), 60);
        }
        SetWindowText(box, std::string(40, 'W'));
        EXPECT_EQ(GetWindowText(box).size(), 40u) << "the program may set more than shows";
        DestroyWindow(box);
    }
}

TEST_F(EditTest, AMultiLineEditTheUserWritesInKeepsToCodePage932AndItsLimit) {
    WindowHandle notes = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE, 0, 40, 200, 80, parent, {}, 102);
    auto* edit = qobject_cast<QPlainTextEdit*>(WidgetOf(notes));
    ASSERT_NE(edit, nullptr);
    // あい is four bytes, the line end two and うえお six, twelve in all; か would need two more and
    // only one is left. The refused emoji uses up nothing.
    SendMessage(notes, EM_LIMITTEXT, 13);
    QGuiApplication::clipboard()->setText(QStringLiteral("あ\U0001F600い\nうえおかき"));
    edit->setFocus();
    edit->paste();
    EXPECT_EQ(GetWindowText(notes), Sjis("あい\r\nうえお")) << "a line end counts two bytes";
    EXPECT_NE(SendMessage(notes, EM_GETMODIFY), 0);
}

TEST_F(EditTest, SetWindowTextClearsTheModifiedState) {
    SetWindowText(memo, Sjis("メモ"));
    EXPECT_EQ(SendMessage(memo, EM_GETMODIFY), 0);
    line->setFocus();
    QTest::keyClicks(line, "x");
    EXPECT_NE(SendMessage(memo, EM_GETMODIFY), 0);
    SetWindowText(memo, Sjis("メモ"));
    EXPECT_EQ(SendMessage(memo, EM_GETMODIFY), 0);
}

TEST_F(EditTest, InputRefusedAsAWholeLeavesTheModifiedStateAsItWas) {
    SendMessage(memo, EM_LIMITTEXT, 4);
    // Both starting states are needed: refused input that wrongly set the mark would show only in
    // the first round, and input that wrongly cleared it only in the second.
    for (bool modifiedBefore : {false, true}) {
        SCOPED_TRACE(modifiedBefore ? "modified before" : "unmodified before");
        SetWindowText(memo, "abc");
        // Has to follow SetWindowText, which clears the modified state.
        SendMessage(memo, EM_SETMODIFY, modifiedBefore ? 1 : 0);
        line->setFocus();
        line->end(false);
        Compose(QStringLiteral("\U0001F600"));  // outside code page 932
        Paste(QStringLiteral("\u3042"));         // two bytes, one left
        EXPECT_EQ(GetWindowText(memo), "abc");
        EXPECT_EQ(SendMessage(memo, EM_GETMODIFY) != 0, modifiedBefore);
        QTest::keyClicks(line, "d");  // what fits goes in and marks the edit
        EXPECT_EQ(GetWindowText(memo), "abcd");
        EXPECT_NE(SendMessage(memo, EM_GETMODIFY), 0);
    }
}

TEST_F(EditTest, RecordViewCopiesItsSelectionAsUnicodeAndKeepsItsLineEnds) {
    WindowHandle record = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY,
                                       0, 30, 300, 60, parent, {}, 0);
    ASSERT_TRUE(record);
    std::string text = Sjis("題名：日本\r\n") + "line 2\r\n";
    for (int i = 3; i <= 40; ++i) text += "line " + std::to_string(i) + "\r\n";
    SetWindowText(record, text);
    EXPECT_EQ(GetWindowText(record), text);

    // Text left here by an earlier test could otherwise pass for the copy.
    QGuiApplication::clipboard()->clear();
    // 題名： is three characters of two bytes each, so 日本 begins at byte 6 and ends before byte 10.
    // The low word is the start, the high word the end.
    SendMessage(record, EM_SETSEL, 1, MakeLong(6, 10));  // bytes 6..10: "日本"
    SendMessage(record, WM_COPY);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("日本"));
    EXPECT_EQ(SendMessage(record, EM_GETSEL), MakeLong(6, 10));
    SendMessage(record, EM_SETSEL, 1, MakeLong(0xFFFF, 0));
    auto* edit = qobject_cast<QPlainTextEdit*>(WidgetOf(record));
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->textCursor().hasSelection());

    QScrollBar* bar = edit->verticalScrollBar();
    SendMessage(record, WM_VSCROLL, SB_PAGEDOWN);
    // How far a page goes depends on the font's height, so the value is kept and not spelled out.
    // The bar counts lines, which makes one line up exactly one less.
    int afterPage = bar->value();
    EXPECT_GT(afterPage, 0);
    SendMessage(record, WM_VSCROLL, SB_LINEUP);
    EXPECT_EQ(bar->value(), afterPage - 1);
    SendMessage(record, WM_VSCROLL, SB_BOTTOM);
    EXPECT_EQ(bar->value(), bar->maximum());
    SendMessage(record, WM_VSCROLL, SB_TOP);
    EXPECT_EQ(bar->value(), 0);
}

// The context menus Qt gives the edits (the memo box, the record text)
// speak Japanese like the rest of the program.
TEST_F(PlatformTest, TheEditsContextMenusAreInJapanese) {
    // Must come before the menus are made, since their actions take their texts when they are
    // created.
    ASSERT_TRUE(UseJapaneseToolkitTexts()) << "qt6-translations-l10n is installed by scripts/install-deps.sh";
    EXPECT_TRUE(UseJapaneseToolkitTexts()) << "a second call changes nothing";
    const WindowHandle parent = TopLevel();
    const WindowHandle memo = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 200, 24, parent, {}, 401);
    const WindowHandle record = CreateWindow("EDIT", "x", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY, 0, 40,
                                             200, 80, parent, {}, 402);
    // createStandardContextMenu hands the menu over to its caller, so the pointers here delete
    // them.
    std::vector<std::unique_ptr<QMenu>> menus;
    menus.emplace_back(qobject_cast<QLineEdit*>(WidgetOf(memo))->createStandardContextMenu());
    menus.emplace_back(qobject_cast<QPlainTextEdit*>(WidgetOf(record))->createStandardContextMenu());
    for (const auto& menu : menus) {
        QStringList texts;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator()) texts << action->text();
        SCOPED_TRACE(texts.join(u' ').toStdString());
        EXPECT_TRUE(texts.filter(QStringLiteral("コピー")).size() == 1);
        EXPECT_TRUE(texts.filter(QStringLiteral("Copy")).isEmpty());
    }
}

// Assistive technology hears a radio button as a radio button (the layer
// keeps the group itself, which Qt would otherwise take for check boxes),
// by its caption without the mnemonic mark, with its checked state; a
// check box stays a check box.
TEST_F(PlatformTest, RadioButtonsAndCheckBoxesAreAnnouncedAsWhatTheyAre) {
    const WindowHandle parent = TopLevel();
    const struct {
        unsigned style;
        QAccessible::Role role;
    } cases[] = {
        {BS_AUTORADIOBUTTON, QAccessible::RadioButton},
        {BS_RADIOBUTTON, QAccessible::RadioButton},
        {BS_AUTOCHECKBOX, QAccessible::CheckBox},
    };
    int id = 300;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        const WindowHandle button =
            CreateWindow("BUTTON", Sjis("東京&T"), WS_CHILD | WS_VISIBLE | c.style, 0, 0, 80, 20, parent, {}, ++id);
        // Qt keeps and owns this interface, so it is not deleted here. The same one is asked again
        // after each BM_SETCHECK, which shows that it reports the button's present state and not a
        // copy.
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(WidgetOf(button));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->role(), c.role);
        EXPECT_EQ(shown->text(QAccessible::Name), QStringLiteral("東京T"));
        EXPECT_TRUE(shown->state().checkable);
        EXPECT_FALSE(shown->state().checked);
        SendMessage(button, BM_SETCHECK, BST_CHECKED);
        EXPECT_TRUE(shown->state().checked);
        // The program may still clear a checked radio button.
        SendMessage(button, BM_SETCHECK, BST_UNCHECKED);
        EXPECT_FALSE(shown->state().checked);
        EXPECT_EQ(SendMessage(button, BM_GETCHECK), BST_UNCHECKED);
    }
}

TEST_F(PlatformTest, OwnerDrawnButtonsAskTheirParentWithTheSelectedAndDisabledBits) {
    WindowHandle parent = TopLevel();
    std::vector<unsigned> states;
    // Set before the button exists, so that its first painting is caught too. The face colour
    // follows the selected bit, which lets the pixel checks below prove that the drawing reached
    // the button's surface.
    reactions[WM_DRAWITEM] = [&](WindowHandle, WordParam id, LongParam longParam) {
        auto* item = reinterpret_cast<const DrawItem*>(longParam);
        EXPECT_EQ(id, 204u);
        EXPECT_EQ(item->controlId, 204u);
        states.push_back(item->itemState);
        Color face = (item->itemState & ODS_SELECTED) != 0 ? Rgb(255, 0, 0) : Rgb(0, 255, 0);
        FillRect(item->dc, item->itemRect, CreateSolidBrush(face));
        return std::optional<MessageResult>(0);
    };
    WindowHandle button = CreateWindow("BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 64, 0, 64, 32, parent, {}, 204);
    ASSERT_TRUE(button);
    DispatchPendingMessages();
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back() & (ODS_SELECTED | ODS_DISABLED), 0u);
    // The mask drops the alpha byte and leaves red, green and blue.
    EXPECT_EQ(SurfaceOf(button).pixel(10, 10) & 0xFFFFFFu, 0x00FF00u);

    auto* widget = qobject_cast<QAbstractButton*>(WidgetOf(button));
    ASSERT_NE(widget, nullptr);
    received.clear();
    QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_NE(states.back() & ODS_SELECTED, 0u) << "held down";
    EXPECT_EQ(SurfaceOf(button).pixel(10, 10) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_TRUE(Messages(parent, WM_COMMAND).empty());
    // Taken inside the command's handler, because after the release the last state would be the
    // same whichever came first, the redraw or the command. It stays empty if the handler never
    // ran.
    std::optional<unsigned> stateWhenCommanded;
    reactions[WM_COMMAND] = [&](WindowHandle, WordParam, LongParam) {
        stateWhenCommanded = states.back();
        return std::optional<MessageResult>(0);
    };
    QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(10, 10));
    auto commands = Messages(parent, WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wordParam, 204u);
    ASSERT_TRUE(stateWhenCommanded);
    EXPECT_EQ(*stateWhenCommanded & ODS_SELECTED, 0u) << "drawn released before the command runs";

    // The disabled state shows only in a new painting, so the loop has to run before the last
    // state is read.
    EnableWindow(button, false);
    DispatchPendingMessages();
    EXPECT_NE(states.back() & ODS_DISABLED, 0u);
}

}  // namespace
}  // namespace karuno::platform::testing
