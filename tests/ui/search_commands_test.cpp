// CmdSearch and CmdSearchAll in the window: the dialog opens from the menu, the
// toolbar and the keyboard, the search runs, and the list shows its result
// from the top; an empty condition only says so.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <functional>
#include <string>

#include "platform/inspect.h"
#include "resources/resource_ids.h"
#include "tests/support/sjis.h"
#include "tests/ui/program_fixture.h"
#include "tests/ui/surface_grab.h"

namespace karuno::testing {
namespace {

using namespace platform;

constexpr const char* MainTitle = "KARUNO for Windows";

QAbstractButton* Button(WindowHandle dialog, int id) {
    return qobject_cast<QAbstractButton*>(WidgetOf(GetDlgItem(dialog, id)));
}

// Clicks 6 pixels from the left edge at half height, so at (6, 9) in a button 18 high, where a
// check box has its mark; Press clicks the centre.
void Tick(WindowHandle dialog, int id) {
    QAbstractButton* button = Button(dialog, id);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

void Press(WindowHandle dialog, int id) { QTest::mouseClick(Button(dialog, id), Qt::LeftButton); }

// The characters go straight to the box as key presses, without regard to the focus, and one at a
// time as a user types them: "Ｅ０" gives two events. The Shift-JIS text is converted first because
// Qt's events carry Unicode.
void Type(WindowHandle dialog, int id, const std::string& sjis) {
    QWidget* box = WidgetOf(GetDlgItem(dialog, id));
    for (const QChar character : QString::fromStdString(Utf8(sjis))) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(box, &press);
    }
}

class SearchCommandsTest : public ProgramTest {
protected:
    // Leaves the list away from its top, so a search that failed to reset it would be caught by
    // ExpectListFromTheTop. The message box handler answers OK at once and records the words, so
    // no box holds up a test.
    void SetUp() override {
        ProgramTest::SetUp();
        Start();
        OpenCategory(0);
        // The list scrolled down, a hit further down selected.
        Scroll(SB_THUMBTRACK, 40);
        Key(VK_DOWN);
        Settle();
        SetMessageBoxHandler([this](std::string_view text, std::string_view caption, unsigned flags) {
            said = Utf8(text) + "|" + Utf8(caption);
            saidFlags = flags;
            return IDOK;
        });
    }
    // Both handlers are removed before the base class's own TearDown, since they can hold pointers
    // to this test or to a test's locals.
    void TearDown() override {
        SetDialogHandler({});
        SetMessageBoxHandler({});
        ProgramTest::TearDown();
    }
    // Scripts the user's part in advance: the dialog opens while Command runs, so this has to be
    // called first. The script stays in place for later dialogs until it is replaced.
    void Within(const std::function<void(WindowHandle)>& user) {
        SetDialogHandler([user](WindowHandle dialog, const DialogTemplate&) { user(dialog); });
    }
    // The list shows its first hit in its top row, selected, with the
    // scroll bar's thumb at the top.
    void ExpectListFromTheTop() {
        Settle();
        EXPECT_EQ(View().viewMode, ViewMode::ResultMode);
        EXPECT_EQ(View().topRow, 0);
        EXPECT_EQ(View().selectedRow, 1);
        EXPECT_EQ(View().currentHit, 1);
        EXPECT_EQ(GetScrollPos(app->windows.boxList, SB_VERT), 0);
        QWidget* top = TopLevelWidget(MainTitle);
        ASSERT_NE(top, nullptr);
        // Colours are sampled 4 pixels from the right edge in the middle of rows one and two: with
        // a line height of 20, at y = 10 and y = 30. The first must be highlighted and the second
        // not, which shows that the painted selection agrees with the view's numbers.
        const QImage list = GrabClientArea(top, app->windows.main, app->windows.boxList);
        const int middle = app->metrics.lineHeight / 2;
        EXPECT_TRUE(SameColour(list.pixel(list.width() - 4, middle), GetSysColor(COLOR_HIGHLIGHT)))
            << "the top row is highlighted";
        EXPECT_FALSE(SameColour(list.pixel(list.width() - 4, middle + app->metrics.lineHeight),
                                GetSysColor(COLOR_HIGHLIGHT)));
    }

    std::string said;
    unsigned saidFlags = 0;
};

TEST_F(SearchCommandsTest, AConditionSearchShowsItsHitsFromTheTop) {
    Within([](WindowHandle dialog) {
        Tick(dialog, 138);  // ＳＦ
        Press(dialog, 1);
    });
    Command(resources::CmdSearch);
    // Category 0 lists 300 hits before the search, so a count strictly between 0 and 300 shows
    // that the condition was applied and matched something.
    EXPECT_GT(app->engine.hits.hitCount, 0);
    EXPECT_LT(app->engine.hits.hitCount, 300);
    EXPECT_EQ(View().shownCount, app->engine.hits.hitCount);
    ExpectListFromTheTop();
    EXPECT_FALSE(app->engine.conditions.HasPattern(2)) << "the search clears the slots";
}

TEST_F(SearchCommandsTest, AWholeCommentSearchWithFuzzyMatchingFindsAHalfWidthSpelling) {
    // Every 映画 record's ID line holds "E0"; typed in full width it is found
    // only with あいまい検索.
    Within([](WindowHandle dialog) {
        // The first run leaves the fuzzy option unticked and must find nothing; the second types
        // the same text and also ticks box 120, so its 300 hits depend on that option.
        Type(dialog, 101, Sjis("Ｅ０"));
        Press(dialog, 1);
    });
    Command(resources::CmdSearchAll);
    EXPECT_EQ(app->engine.hits.hitCount, 0);
    Within([](WindowHandle dialog) {
        Type(dialog, 101, Sjis("Ｅ０"));
        Tick(dialog, 120);
        Press(dialog, 1);
    });
    Scroll(SB_THUMBTRACK, 0);
    Command(resources::CmdOpenRecord, MakeLong(1, 0));
    Command(resources::CmdSearchAll);
    EXPECT_EQ(app->engine.hits.hitCount, 300);
    ExpectListFromTheTop();
}

TEST_F(SearchCommandsTest, AnEmptyConditionOnlySaysSo) {
    const int selected = View().selectedRow;
    const int top = View().topRow;
    for (int command : {resources::CmdSearch, resources::CmdSearchAll}) {
        SCOPED_TRACE(command);
        // Cleared for each command, so the second cannot pass on the first one's message.
        said.clear();
        Within([](WindowHandle dialog) { Press(dialog, 1); });
        Command(command);
        EXPECT_EQ(said, "検索語を入力して下さい.|KarWin");
        EXPECT_EQ(saidFlags, MB_OK | MB_ICONEXCLAMATION);
        EXPECT_EQ(app->engine.hits.hitCount, 300) << "the list is unchanged";
        EXPECT_EQ(View().selectedRow, selected);
        EXPECT_EQ(View().topRow, top);
    }
}

// Both dialogs open from the menu, from the toolbar's SEARCH1 and SEARCH2
// pictures and from the keyboard (Alt+G, then the item's letter).
TEST_F(SearchCommandsTest, TheDialogsOpenFromTheMenuTheToolbarAndTheKeyboard) {
    QWidget* top = TopLevelWidget(MainTitle);
    ASSERT_NE(top, nullptr);
    QMenuBar* bar = top->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QMenu* searchMenu = bar->actions().at(0)->menu();
    ASSERT_NE(searchMenu, nullptr);
    const struct {
        const char* item;
        Qt::Key letter;
        int toolbarButton;
        const char* caption;
    } commands[] = {
        {"&S:通常検索", Qt::Key_S, 0, "条件設定（映画）"},
        {"&A:すべてのコメントを検索", Qt::Key_A, 1, "すべてのコメントを検索"},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.caption);
        // Counts up over the three ways in, so each check expects one more than the last; a dialog
        // that opened twice would show too.
        int opened = 0;
        SetDialogHandler([&](WindowHandle dialog, const DialogTemplate& dialogTemplate) {
            EXPECT_EQ(Utf8(dialogTemplate.caption), c.caption);
            ++opened;
            // 2 is IDCANCEL: no search runs, and the next way in starts from the same list.
            Press(dialog, 2);
        });
        QAction* item = nullptr;
        for (QAction* action : searchMenu->actions())
            if (action->text() == QString::fromUtf8(c.item)) item = action;
        ASSERT_NE(item, nullptr);
        item->trigger();
        EXPECT_EQ(opened, 1) << "menu";
        QTest::mouseClick(qobject_cast<QAbstractButton*>(WidgetOf(app->windows.toolbarButtons[c.toolbarButton])),
                          Qt::LeftButton);
        EXPECT_EQ(opened, 2) << "toolbar";
        // Alt+G has to bring up the same menu whose item was triggered directly. The letter then
        // goes to that popup, and asserting it first keeps the key press from a null widget.
        QTest::keyClick(top, Qt::Key_G, Qt::AltModifier);
        QMenu* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_EQ(shown, searchMenu);
        QTest::keyClick(shown, c.letter);
        Settle();
        EXPECT_EQ(opened, 3) << "keyboard";
    }
}

}  // namespace
}  // namespace karuno::testing
