// Modal dialogs from templates: the commands of Enter and Esc, automatic
// buttons, timers of a dialog.

#include <QAbstractButton>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleFactory>
#include <QTest>

#include <cstring>

#include "tests/platform/fixture.h"
#include "tests/support/ink_rows.h"
#include "tests/support/sjis.h"

namespace karuno::platform::testing {
namespace {

using karuno::testing::Sjis;

constexpr int NameEdit = 10;
constexpr int FirstRadio = 20;   // 20, 21: one group
constexpr int OtherRadio = 22;   // 22: a group of its own
constexpr int WideCheck = 30;

// The controls' order and styles carry the tests: the edit comes first, so it gets the initial
// focus and can be reached as controls[0]. WS_GROUP starts a group, so radio buttons 20 and 21
// belong together and 22 stands apart. Positions and sizes are in dialog units, not pixels.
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

// Shows one dialog per call of Run and keeps what its procedure read from the controls on command
// 1, so that a test can check it after the dialog is gone.
class DialogTest : public PlatformTest {
protected:
    // Runs the search dialog; `act` plays the user inside its loop. The
    // procedure ends it with 1 on command 1 (keeping the edit's text) and
    // with 0 on command 2.
    int Run(const std::function<void(WindowHandle)>& act) {
        owner = TopLevel();
        // What act does has to bring about command 1 or 2: the modal loop goes on until the
        // procedure calls EndDialog.
        SetDialogHandler([&](WindowHandle dialog, const DialogTemplate&) { act(dialog); });
        return DialogBox(SearchDialog(), owner, [this](WindowHandle dialog, unsigned message, WordParam wordParam, LongParam) {
            switch (message) {
                case WM_INITDIALOG:
                    // The first radio button starts checked, so a test that chooses the second
                    // also shows that the first is cleared.
                    CheckDlgButton(dialog, FirstRadio, BST_CHECKED);
                    return true;
                case WM_COMMAND:
                    if (wordParam == IDOK) {
                        // The controls are read before EndDialog, while the dialog still holds
                        // them. Command 2 reads nothing, so the fields then keep their earlier
                        // values.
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
    // 9 is neither BST_CHECKED nor BST_UNCHECKED, so a field that was never filled in fails a
    // check for either.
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
        // Down moves the focus from 20 to 21 and checks it. The Enter that follows goes to the
        // radio button that now has the focus, and still gives command 1.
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
    // Esc and the close box both arrive as IDCANCEL, for which the procedure ends the dialog with
    // 0. The click on IDOK is the counterpart that gives 1, and the last run shows that a focused
    // push button takes Enter before the default one.
    EXPECT_EQ(Run([](WindowHandle dialog) { QTest::keyClick(WidgetOf(GetDlgItem(dialog, NameEdit)), Qt::Key_Escape); }), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(Run([](WindowHandle dialog) { WidgetOf(dialog)->window()->close(); }), 0);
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
        // The count goes up only for messages of timer 0, because the two conditions before it
        // stop the others. The third tick kills the timer before ending the dialog, so ticks
        // should stay at 3.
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

// The dialog, its template and its widgets while it runs, for checks of its
// frame, placement and controls; `look` runs inside its loop.
void Inspect(const DialogTemplate& dialogTemplate, WindowHandle owner, const std::function<void(WindowHandle)>& look) {
    SetDialogHandler([&](WindowHandle dialog, const DialogTemplate&) {
        look(dialog);
        // Runs even if an ASSERT in look fails, because that returns only from look; without this
        // call the dialog would stay open and DialogBox would not return.
        EndDialog(dialog, 0);
    });
    DialogBox(dialogTemplate, owner, {});
    // The handler refers to look, which may not outlive this call, so it is taken off before
    // returning.
    SetDialogHandler({});
}

DialogTemplate StyledDialog(unsigned style) {
    DialogTemplate dialog = SearchDialog();
    dialog.style = style;
    return dialog;
}

TEST_F(PlatformTest, ADialogsStyleChoosesItsFrame) {
    WindowHandle owner = TopLevel();
    struct Case {
        unsigned style;
        bool caption;
        bool closeBox;
        int drawnFrame;  // pixels around the client area drawn by the dialog
    } cases[] = {
        {WS_POPUP | WS_CAPTION | DS_MODALFRAME, true, false, 0},
        {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, true, true, 0},
        {WS_POPUP | DS_MODALFRAME, false, false, 4},
        {WS_POPUP | WS_BORDER, false, false, 1},
        {WS_POPUP, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        Inspect(StyledDialog(c.style), owner, [&](WindowHandle dialog) {
            QWidget* client = WidgetOf(dialog);
            QWidget* window = client->window();
            const Qt::WindowFlags flags = window->windowFlags();
            EXPECT_EQ(flags.testFlag(Qt::FramelessWindowHint), !c.caption);
            EXPECT_EQ(flags.testFlag(Qt::WindowTitleHint), c.caption);
            EXPECT_EQ(flags.testFlag(Qt::WindowCloseButtonHint), c.closeBox);
            EXPECT_EQ(flags.testFlag(Qt::WindowSystemMenuHint), c.closeBox);
            // 200 x 100 units of a 9 x 17 font: 450 x 212 pixels of client area.
            const Rect area = GetClientRect(dialog);
            EXPECT_EQ(client->size(), QSize(area.Width(), area.Height()));
            EXPECT_EQ(client->pos(), QPoint(c.drawnFrame, c.drawnFrame));
            // With WS_POPUP | DS_MODALFRAME a frame of 4 pixels lies around the client area of 450
            // x 212: the client starts at (4, 4) and the window measures 458 x 220. With a caption
            // the dialog draws no frame of its own and the two sizes are equal.
            EXPECT_EQ(window->size(), client->size() + QSize(2 * c.drawnFrame, 2 * c.drawnFrame));
            if (c.drawnFrame > 0) {
                const QImage picture = window->grab().toImage();
                EXPECT_EQ(QColor(picture.pixel(0, picture.height() / 2)), window->palette().color(QPalette::WindowText))
                    << "the frame's outer line";
            }
        });
    }
}

TEST_F(PlatformTest, ADialogAppearsAtItsTemplatePositionOverItsOwnerOrCentredOverIt) {
    WindowHandle owner = TopLevel(300, 200);
    QWidget* ownerClient = WidgetOf(owner);
    DialogTemplate dialogTemplate = SearchDialog();
    dialogTemplate.width = 80;
    dialogTemplate.height = 40;
    dialogTemplate.x = 8;
    dialogTemplate.y = 16;
    QPoint origin;
    QSize size;
    auto where = [&](WindowHandle dialog) {
        origin = WidgetOf(dialog)->window()->pos();
        size = WidgetOf(dialog)->window()->size();
    };
    MoveWindow(owner, 40, 30, 300, 200, true);
    Inspect(dialogTemplate, owner, where);
    // A horizontal unit is a quarter of the 9-pixel character width and a vertical one an eighth
    // of the 17-pixel height, so (8, 16) becomes (18, 34), counted from the corner of the owner's
    // client area.
    EXPECT_EQ(origin, ownerClient->mapToGlobal(QPoint(8 * 9 / 4, 16 * 17 / 8)));

    // A position off the screen is not given: the dialog is centred over
    // its owner and stays on the screen.
    const QRect screen = ownerClient->screen()->availableGeometry();
    // This is about one screen width in dialog units: 900 pixels would give 400 units, and 400 * 9
    // / 4 is 900 again. Added to the owner's position, it lies past the right edge.
    dialogTemplate.x = 4 * screen.width() / 9;
    Inspect(dialogTemplate, owner, where);
    const QRect ownerFrame = ownerClient->window()->frameGeometry();
    EXPECT_EQ(origin, ownerFrame.center() - QPoint(size.width() / 2, size.height() / 2));
}

TEST_F(PlatformTest, AnIconControlShowsTheIconAtItsOwnSize) {
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(QColor(200, 20, 20));
    RegisterIconResource("Probe", icon);
    DialogTemplate dialogTemplate = SearchDialog();
    // The template gives a size of 0 x 0, so the 32 x 32 expected below has to come from the icon.
    // The position is still converted: (8, 8) becomes (18, 17).
    dialogTemplate.controls.push_back({"STATIC", "Probe", -1, 8, 8, 0, 0, SS_ICON});
    Inspect(dialogTemplate, TopLevel(), [&](WindowHandle dialog) {
        QWidget* shown = WidgetOf(GetDlgItem(dialog, -1));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->geometry(), QRect(8 * 9 / 4, 8 * 17 / 8, 32, 32));
        EXPECT_EQ(shown->grab().toImage().pixel(16, 16), QColor(200, 20, 20).rgb());
    });
}

TEST_F(PlatformTest, GetDlgItemTextCutsOnACharacterBoundary) {
    Inspect(SearchDialog(), TopLevel(), [&](WindowHandle dialog) {
        SetDlgItemText(dialog, NameEdit, Sjis("ab漢字"));  // 6 bytes
        char buffer[8];
        // The size includes the terminating zero, so the 6 bytes need a buffer of 7. Size 6 leaves
        // room for 5 bytes: ab漢 takes 4 and half of 字 is not copied. Size 4 leaves 3, so 漢 is
        // dropped too, and size 1 holds only the zero.
        struct Case {
            int size;
            std::string expected;
        } cases[] = {{8, Sjis("ab漢字")}, {7, Sjis("ab漢字")}, {6, Sjis("ab漢")}, {5, Sjis("ab漢")}, {4, "ab"}, {1, ""}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.size);
            // Refilled for each size so that neither an old zero nor old text can pass for the new
            // result.
            std::memset(buffer, 'X', sizeof buffer);
            EXPECT_EQ(GetDlgItemText(dialog, NameEdit, buffer, c.size), static_cast<int>(c.expected.size()));
            EXPECT_EQ(std::string(buffer), c.expected);
        }
    });
}

// A style whose frames are thicker than Fusion's.
class ThickFrameStyle : public QProxyStyle {
public:
    ThickFrameStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        // Only the default frame width changes; the other metrics come from Fusion.
        if (metric == PM_DefaultFrameWidth) return 4;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

TEST_F(PlatformTest, ABorderedTextBoxElevenDialogUnitsHighShowsItsTextUncut) {
    DialogTemplate dialogTemplate = SearchDialog();
    // The first control is the edit. 11 units become 11 * 17 / 8 = 23 pixels, and the text has to
    // fit in those along with the border.
    dialogTemplate.controls[0].height = 11;
    Inspect(dialogTemplate, TopLevel(), [&](WindowHandle dialog) {
        SetDlgItemText(dialog, NameEdit, Sjis("漢gjＱ｜"));
        QWidget* box = WidgetOf(GetDlgItem(dialog, NameEdit));
        // Desktop styles draw frames of their own widths; the box's room
        // for the text must not depend on them.
        ThickFrameStyle thickFrames;
        box->setStyle(&thickFrames);
        EXPECT_EQ(box->height(), 11 * 17 / 8);
        // The rows the text's ink covers, in the box (inside its border) and
        // drawn alone on a large picture: the same number, so none is cut.
        QImage alone(400, 100, QImage::Format_RGB32);
        alone.fill(Qt::white);
        {
            QPainter painter(&alone);
            painter.setFont(box->font());
            painter.setPen(Qt::black);
            // The 50 is the baseline, so in a picture 100 pixels high the text has room above and
            // below and is drawn whole.
            painter.drawText(10, 50, qobject_cast<QLineEdit*>(box)->text());
        }
        EXPECT_EQ(karuno::testing::InkRows(box->grab().toImage(), 1), karuno::testing::InkRows(alone, 0));
    });
}

TEST_F(PlatformTest, MessageBoxesCanBeAnsweredByATestHandler) {
    std::string seen;
    SetMessageBoxHandler([&](std::string_view text, std::string_view caption, unsigned flags) {
        seen = std::string(caption) + "|" + std::string(text);
        // The flags also carry the icon, so the buttons are compared under the mask: MB_YESNO |
        // MB_ICONQUESTION leaves MB_YESNO, and the answer is IDNO.
        return (flags & MB_BUTTONMASK) == MB_YESNO ? IDNO : IDOK;
    });
    EXPECT_EQ(MessageBox({}, Sjis("再作成しますか"), "KarWin", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(seen, "KarWin|" + Sjis("再作成しますか"));
}

}  // namespace
}  // namespace karuno::platform::testing
