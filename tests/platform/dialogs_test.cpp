// Modal dialogs from templates: the commands of Enter and Esc, automatic
// buttons, timers of a dialog.

#include <QAbstractButton>
#include <QTest>

#include "tests/platform/fixture.h"
#include "tests/support/sjis.h"

namespace karuno::platform::testing {
namespace {

using karuno::testing::Sjis;

constexpr int NameEdit = 10;
constexpr int FirstRadio = 20;   // 20, 21: one group
constexpr int OtherRadio = 22;   // 22: a group of its own
constexpr int WideCheck = 30;

DialogTemplate SearchDialog() {
    DialogTemplate dialog;
    dialog.caption = Sjis("検索");
    dialog.width = 200;
    dialog.height = 100;
    dialog.controls = {
        {"EDIT", "", NameEdit, 10, 10, 100, 12, WS_BORDER | WS_TABSTOP | WS_GROUP},
        {"BUTTON", Sjis("新しい順"), FirstRadio, 10, 30, 60, 10, BS_AUTORADIOBUTTON | WS_GROUP},
        {"BUTTON", Sjis("古い順"), FirstRadio + 1, 10, 40, 60, 10, BS_AUTORADIOBUTTON},
        {"BUTTON", Sjis("別"), OtherRadio, 80, 30, 60, 10, BS_AUTORADIOBUTTON | WS_GROUP},
        {"BUTTON", Sjis("あいまい"), WideCheck, 80, 40, 60, 10, BS_AUTOCHECKBOX | WS_GROUP},
        {"BUTTON", Sjis("検索"), IDOK, 10, 80, 40, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP},
        {"BUTTON", Sjis("取消"), IDCANCEL, 60, 80, 40, 14, BS_PUSHBUTTON | WS_TABSTOP},
    };
    return dialog;
}

class DialogTest : public PlatformTest {
protected:
    // Runs the search dialog; `act` plays the user inside its loop. The
    // procedure ends it with 1 on command 1 (keeping the edit's text) and
    // with 0 on command 2.
    int Run(const std::function<void(WindowHandle)>& act) {
        owner = TopLevel();
        SetDialogHandler([&](WindowHandle dialog, const DialogTemplate&) { act(dialog); });
        return DialogBox(SearchDialog(), owner, [this](WindowHandle dialog, unsigned message, WordParam wordParam, LongParam) {
            switch (message) {
                case WM_INITDIALOG:
                    CheckDlgButton(dialog, FirstRadio, BST_CHECKED);
                    return true;
                case WM_COMMAND:
                    if (wordParam == IDOK) {
                        text = GetDlgItemText(dialog, NameEdit);
                        firstChecked = IsDlgButtonChecked(dialog, FirstRadio);
                        secondChecked = IsDlgButtonChecked(dialog, FirstRadio + 1);
                        otherChecked = IsDlgButtonChecked(dialog, OtherRadio);
                        wideChecked = IsDlgButtonChecked(dialog, WideCheck);
                        EndDialog(dialog, 1);
                        return true;
                    }
                    if (wordParam == IDCANCEL) {
                        EndDialog(dialog, 0);
                        return true;
                    }
                    return false;
                default: return false;
            }
        });
    }

    static void Click(WindowHandle dialog, int id) {
        QTest::mouseClick(qobject_cast<QAbstractButton*>(WidgetOf(GetDlgItem(dialog, id))), Qt::LeftButton);
    }

    WindowHandle owner;
    std::string text;
    unsigned firstChecked = 9;
    unsigned secondChecked = 9;
    unsigned otherChecked = 9;
    unsigned wideChecked = 9;
};

TEST_F(DialogTest, EnterGivesCommandOneWithWhatTheUserSet) {
    int result = Run([](WindowHandle dialog) {
        QWidget* edit = WidgetOf(GetDlgItem(dialog, NameEdit));
        EXPECT_EQ(edit->window()->focusWidget(), edit) << "the first tab stop has the focus";
        QTest::keyClicks(edit, "abc");
        Click(dialog, FirstRadio + 1);
        Click(dialog, WideCheck);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(firstChecked, BST_UNCHECKED) << "the group's other radio button let go";
    EXPECT_EQ(secondChecked, BST_CHECKED);
    EXPECT_EQ(otherChecked, BST_UNCHECKED) << "another group is left alone";
    EXPECT_EQ(wideChecked, BST_CHECKED);
}

TEST_F(DialogTest, ArrowKeysChooseTheNextRadioButtonOfTheGroup) {
    int result = Run([](WindowHandle dialog) {
        QWidget* first = WidgetOf(GetDlgItem(dialog, FirstRadio));
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Down);
        EXPECT_EQ(first->window()->focusWidget(), WidgetOf(GetDlgItem(dialog, FirstRadio + 1)));
        QTest::keyClick(first->window()->focusWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(firstChecked, BST_UNCHECKED);
    EXPECT_EQ(secondChecked, BST_CHECKED);
    EXPECT_EQ(otherChecked, BST_UNCHECKED) << "the next group is not entered";
}

TEST_F(DialogTest, EscapeAndTheCloseBoxGiveCommandTwo) {
    EXPECT_EQ(Run([](WindowHandle dialog) { QTest::keyClick(WidgetOf(GetDlgItem(dialog, NameEdit)), Qt::Key_Escape); }), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(Run([](WindowHandle dialog) { WidgetOf(dialog)->close(); }), 0);
    EXPECT_EQ(Run([](WindowHandle dialog) { Click(dialog, IDOK); }), 1);
    EXPECT_EQ(Run([](WindowHandle dialog) {
                  QWidget* cancel = WidgetOf(GetDlgItem(dialog, IDCANCEL));
                  cancel->setFocus();
                  QTest::keyClick(cancel, Qt::Key_Return);
              }),
              0)
        << "Enter on the focused cancel button cancels";
}

TEST_F(DialogTest, ADialogsTimerTicksInsideItsLoop) {
    owner = TopLevel();
    int ticks = 0;
    int result = DialogBox(SearchDialog(), owner, [&](WindowHandle dialog, unsigned message, WordParam wordParam, LongParam) {
        if (message == WM_INITDIALOG) {
            EXPECT_NE(SetTimer(dialog, 0, 1), 0u) << "timer 0 is a timer too";
            return true;
        }
        if (message == WM_TIMER && wordParam == 0 && ++ticks == 3) {
            EXPECT_TRUE(KillTimer(dialog, 0));
            EndDialog(dialog, 7);
            return true;
        }
        return false;
    });
    EXPECT_EQ(result, 7);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(DialogBox("NOSUCHDIALOG", owner, {}), -1);
}

TEST_F(PlatformTest, MessageBoxesCanBeAnsweredByATestHandler) {
    std::string seen;
    SetMessageBoxHandler([&](std::string_view text, std::string_view caption, unsigned flags) {
        seen = std::string(caption) + "|" + std::string(text);
        return (flags & MB_BUTTONMASK) == MB_YESNO ? IDNO : IDOK;
    });
    EXPECT_EQ(MessageBox({}, Sjis("再作成しますか"), "KarWin", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(seen, "KarWin|" + Sjis("再作成しますか"));
}

}  // namespace
}  // namespace karuno::platform::testing
