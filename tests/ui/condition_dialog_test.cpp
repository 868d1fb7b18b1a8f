// The condition dialogs and "SEARCHALL" as the user fills them: which slot
// each box writes, the genre words, cancelling, a second opening, the
// place buttons' group, and what reaches a slot from a text box.
#include <QAbstractButton>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QToolTip>

#include <functional>
#include <string>
#include <vector>

#include "matching/fold_text.h"
#include "matching/match_pattern.h"
#include "platform/inspect.h"
#include "tests/support/ink_rows.h"
#include "tests/support/sjis.h"
#include "tests/ui/program_fixture.h"
#include "ui/condition_dialog.h"
#include "ui/search_all_dialog.h"

namespace karuno::testing {
namespace {

using namespace platform;

std::string Folded(const std::string& sjis) {
    std::string text = sjis;
    FoldText(text.data(), text.c_str());
    return text.c_str();
}

QLineEdit* Box(WindowHandle dialog, int id) { return qobject_cast<QLineEdit*>(WidgetOf(GetDlgItem(dialog, id))); }
QAbstractButton* Button(WindowHandle dialog, int id) {
    return qobject_cast<QAbstractButton*>(WidgetOf(GetDlgItem(dialog, id)));
}

void Type(WindowHandle dialog, int id, const std::string& sjis) {
    QLineEdit* box = Box(dialog, id);
    ASSERT_NE(box, nullptr) << id;
    // One key press per character, carrying the character as its text.
    const QString text = QString::fromStdString(Utf8(sjis));
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(box, &press);
    }
}

// A click on the box's indicator, as the user ticks it.
void Tick(WindowHandle dialog, int id) {
    QAbstractButton* button = Button(dialog, id);
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

void Press(WindowHandle dialog, int id) { QTest::mouseClick(Button(dialog, id), Qt::LeftButton); }

class ConditionDialogTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        Start();
    }
    void TearDown() override {
        SetDialogHandler({});
        SetMessageBoxHandler({});
        ProgramTest::TearDown();
    }
    // Runs the condition dialog of `category` with `user` acting inside it.
    int RunCondition(int category, const std::function<void(WindowHandle)>& user) {
        app->engine.curCategory = category;
        SetDialogHandler([&](WindowHandle dialog, const DialogTemplate&) { user(dialog); });
        return ui::RunConditionDialog(*app);
    }
    int RunSearchAll(const std::function<void(WindowHandle)>& user) {
        SetDialogHandler([&](WindowHandle dialog, const DialogTemplate&) { user(dialog); });
        return ui::RunSearchAllDialog(*app);
    }
    std::string Slot(int k) const { return app->engine.conditions.Slot(k); }
};

// Every text box of every category lands in the slot of its record line
// (探訪's 交通 in slot 5, its memo in slot 9, slot 4 empty), the genre
// groups in theirs; the slots above the memo stay empty.
TEST_F(ConditionDialogTest, EveryBoxFillsTheSlotOfItsLine) {
    struct Group {
        int slot;
        int firstId;
        const char* firstWord;
    };
    const struct {
        int category;
        std::vector<std::pair<int, int>> boxes;  // slot, text box id
        std::vector<Group> groups;
    } cases[] = {
        {0, {{0, 101}, {1, 102}, {3, 104}, {4, 105}, {5, 106}, {6, 107}, {7, 108}, {8, 109}, {9, 110}, {10, 111},
             {11, 112}, {12, 113}, {13, 114}},
         {{2, 120, "人間"}}},
        {1, {{0, 101}, {1, 102}, {3, 104}, {4, 105}, {5, 106}}, {{2, 120, "ﾛｯｸ"}}},
        {2, {{0, 101}, {1, 102}, {3, 104}, {4, 105}, {5, 106}, {6, 107}, {7, 108}, {8, 109}, {9, 110}},
         {{2, 120, "小説"}}},
        {3, {{0, 101}, {3, 104}, {5, 105}, {6, 106}, {7, 107}, {8, 108}, {9, 109}},
         {{1, 120, "飲"}, {2, 140, "北海道"}}},
        {4, {{0, 101}, {2, 103}, {3, 104}}, {{1, 120, "殻"}}},
        {5, {{0, 101}, {2, 103}, {3, 104}}, {{1, 120, "社会"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.category);
        // Each box gets a text of its own: "ａ" and the slot number.
        auto entry = [](int slot) { return Sjis("ａ") + std::to_string(slot); };
        EXPECT_EQ(RunCondition(c.category,
                               [&](WindowHandle dialog) {
                                   for (const auto& [slot, id] : c.boxes) Type(dialog, id, entry(slot));
                                   for (const Group& group : c.groups) Tick(dialog, group.firstId);
                                   Press(dialog, 1);
                               }),
                  1);
        std::vector<std::string> expected(ConditionSlots);
        for (const auto& [slot, id] : c.boxes) expected[static_cast<std::size_t>(slot)] = Folded(entry(slot));
        for (const Group& group : c.groups) expected[static_cast<std::size_t>(group.slot)] = Folded(Sjis(group.firstWord));
        for (int k = 0; k < ConditionSlots; ++k) EXPECT_EQ(Slot(k), expected[static_cast<std::size_t>(k)]) << "slot " << k;
    }
}

TEST_F(ConditionDialogTest, AtMostFiveTickedWordsInBoxOrderAndTheStoredWordsNotTheCaptions) {
    const struct {
        int category;
        std::vector<int> ticked;  // in the order the user ticks them
        int slot;
        const char* stored;
    } cases[] = {
        {0, {149, 120, 131, 122, 138, 139}, 2, "人間,恋愛,アクション,ＳＦ,ホラー"},
        {4, {120}, 1, "殻"},
        {1, {145}, 2, "洋"},
        {1, {123}, 2, "ｸﾗｯｼｯｸ"},
        {3, {126, 121}, 1, "食,泊"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        RunCondition(c.category, [&](WindowHandle dialog) {
            for (int id : c.ticked) Tick(dialog, id);
            Press(dialog, 1);
        });
        EXPECT_EQ(Slot(c.slot), Folded(Sjis(c.stored)));
    }
}

TEST_F(ConditionDialogTest, CancellingLeavesTheSlotsAsTheyWere) {
    app->engine.conditions.SetSlot(0, "ABC");
    app->engine.conditions.SetSlot(13, "X");
    const SearchConditions before = app->engine.conditions;
    const std::function<void(WindowHandle)> cancels[] = {
        [](WindowHandle dialog) { Press(dialog, 2); },
        [](WindowHandle dialog) { QTest::keyClick(Box(dialog, 101), Qt::Key_Escape); },
    };
    for (const auto& cancel : cancels) {
        EXPECT_EQ(RunCondition(0,
                               [&](WindowHandle dialog) {
                                   Type(dialog, 101, "zz");
                                   Tick(dialog, 120);
                                   cancel(dialog);
                               }),
                  0);
        EXPECT_EQ(app->engine.conditions.bytes, before.bytes);
    }
}

TEST_F(ConditionDialogTest, EnterConfirmsAndASecondOpeningShowsEmptyBoxes) {
    EXPECT_EQ(RunCondition(3,
                           [](WindowHandle dialog) {
                               Type(dialog, 105, Sjis("バス"));
                               Tick(dialog, 120);
                               Tick(dialog, 150);
                               QTest::keyClick(Box(dialog, 105), Qt::Key_Return);
                           }),
              1);
    EXPECT_EQ(Slot(5), Folded(Sjis("バス")));
    RunCondition(3, [](WindowHandle dialog) {
        for (int id : {101, 104, 105, 106, 107, 108, 109}) EXPECT_EQ(Box(dialog, id)->text(), QString()) << id;
        for (int id = 120; id <= 187; ++id)
            if (QAbstractButton* box = Button(dialog, id)) {
                EXPECT_FALSE(box->isChecked()) << id;
            }
        Press(dialog, 2);
    });
}

TEST_F(ConditionDialogTest, ThePlaceButtonsAreOneGroupAndTheKindBoxesAreNot) {
    RunCondition(3, [](WindowHandle dialog) {
        Tick(dialog, 120);
        Tick(dialog, 127);
        EXPECT_TRUE(Button(dialog, 120)->isChecked()) << "kind boxes are ticked independently";
        Tick(dialog, 140);
        Tick(dialog, 187);
        int chosen = 0;
        for (int id = 140; id <= 187; ++id) chosen += Button(dialog, id)->isChecked() ? 1 : 0;
        EXPECT_EQ(chosen, 1);
        EXPECT_TRUE(Button(dialog, 187)->isChecked());
        Tick(dialog, 187);
        EXPECT_TRUE(Button(dialog, 187)->isChecked()) << "a chosen place cannot be cleared";
        Press(dialog, 1);
    });
    EXPECT_EQ(Slot(1), Folded(Sjis("飲,店")));
    EXPECT_EQ(Slot(2), Folded(Sjis("その他")));
}

// A slot holds at most 79 bytes: a longer entry is cut before a character,
// never inside one. What the input method commits passes the same code page
// 932 check as typing.
TEST_F(ConditionDialogTest, ASlotGetsAtMost79BytesCutOnACharacterBoundary) {
    std::string kanji;
    for (int i = 0; i < 49; ++i) kanji += Sjis("漢");
    RunCondition(0, [&](WindowHandle dialog) {
        SetDlgItemText(dialog, 101, kanji + "a");  // 99 bytes
        QLineEdit* box = Box(dialog, 114);
        box->setFocus();
        QInputMethodEvent preedit(QStringLiteral("字😀"), {});
        QApplication::sendEvent(box, &preedit);
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("字😀"));
        QApplication::sendEvent(box, &commit);
        EXPECT_EQ(box->text(), QStringLiteral("字")) << "the character outside code page 932 is refused";
        Press(dialog, 1);
    });
    EXPECT_EQ(Slot(0), kanji.substr(0, 78));
    EXPECT_EQ(Slot(13), Folded(Sjis("字")));
}

TEST_F(ConditionDialogTest, SearchAllFoldsOnlyWithFuzzyMatching) {
    const std::string typed = Sjis("ロック　ＳＦ x,ｙ");
    for (bool fuzzy : {false, true}) {
        SCOPED_TRACE(fuzzy);
        app->engine.conditions.SetSlot(5, "old");
        EXPECT_EQ(RunSearchAll([&](WindowHandle dialog) {
                      Type(dialog, 101, typed);
                      if (fuzzy) Tick(dialog, 120);
                      Press(dialog, 1);
                  }),
                  1);
        std::string expected = typed;
        if (fuzzy)
            FoldText(expected.data(), expected.c_str());
        else
            StripBlanks(expected.data(), expected.c_str());
        EXPECT_EQ(Slot(0), std::string(expected.c_str()));
        EXPECT_EQ(app->engine.conditions.Slot(1)[0], fuzzy ? 1 : 0) << "fuzzyFlag";
        EXPECT_EQ(Slot(5), "") << "all slots were cleared";
    }
    EXPECT_NE(Slot(0), typed);
    app->engine.conditions.SetSlot(0, "keep");
    EXPECT_EQ(RunSearchAll([](WindowHandle dialog) {
                  EXPECT_EQ(Box(dialog, 101)->text(), QString()) << "a second opening shows an empty box";
                  EXPECT_FALSE(Button(dialog, 120)->isChecked());
                  Press(dialog, 2);
              }),
              0);
    EXPECT_EQ(Slot(0), "keep");
}

// Each search dialog opens with the keyboard in its first text box, so
// that typing reaches it at once.
TEST_F(ConditionDialogTest, EveryDialogOpensWithTheFocusInItsFirstTextBox) {
    auto expectFocusInFirstBox = [](WindowHandle dialog) {
        // The dialog's own focus: the one it gives the keyboard when active.
        EXPECT_EQ(WidgetOf(dialog)->window()->focusWidget(), WidgetOf(GetDlgItem(dialog, 101)));
        Press(dialog, 2);
    };
    for (int category = 0; category < CategoryTotal; ++category) {
        SCOPED_TRACE(category);
        RunCondition(category, expectFocusInFirstBox);
    }
    RunSearchAll(expectFocusInFirstBox);
}

// A box never cuts what is typed without a sign: a narrow box scrolls to
// take a whole range, and what it refuses (past 79 bytes, or without a
// code page 932 form) beeps and says so under the box.
TEST_F(ConditionDialogTest, ABoxTakesAWholePatternAndSaysWhatItRefuses) {
    const std::string full(79, '9');
    const struct {
        int box;
        std::string before;  // set first, as if typed
        std::string typed;
        std::string kept;  // what the box then holds
        const char* note;  // in the note under the box; nullptr: no note
    } cases[] = {
        {109, "", "100-150", "100-150", nullptr},  // 時間, 6 characters wide
        {107, "", "1980-1990", "1980-1990", nullptr},  // 年
        {101, full.substr(0, 78), Sjis("漢"), full.substr(0, 78), "79"},
        {101, full.substr(0, 78), "ab", full.substr(0, 78) + "a", "79"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QToolTip::hideText();
        RunCondition(0, [&](WindowHandle dialog) {
            SetDlgItemText(dialog, c.box, c.before);
            Box(dialog, c.box)->end(false);
            Type(dialog, c.box, c.typed);
            EXPECT_EQ(Box(dialog, c.box)->text(), QString::fromStdString(Utf8(c.kept)));
            if (c.note == nullptr) {
                EXPECT_FALSE(QToolTip::isVisible()) << QToolTip::text().toStdString();
            } else {
                EXPECT_TRUE(QToolTip::isVisible());
                EXPECT_TRUE(QToolTip::text().contains(QString::fromUtf8(c.note))) << QToolTip::text().toStdString();
            }
            Press(dialog, 2);
        });
    }
    // A character without a code page 932 form is named in the note.
    RunSearchAll([](WindowHandle dialog) {
        QLineEdit* box = Box(dialog, 101);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("a😀"));
        QApplication::sendEvent(box, &press);
        EXPECT_EQ(box->text(), QStringLiteral("a"));
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("😀"))) << QToolTip::text().toStdString();
        Press(dialog, 2);
    });
}

// Up or Page Up in the first box of an empty dialog brings back what the
// dialog of that category held when last confirmed; anywhere else, or in
// a dialog with something in it, the keys do nothing of the kind.
TEST_F(ConditionDialogTest, UpInAnEmptyDialogBringsBackTheLastConditionOfTheCategory) {
    ASSERT_EQ(RunCondition(4,
                           [](WindowHandle dialog) {
                               Type(dialog, 101, Sjis("カレー"));
                               Type(dialog, 104, "memo");
                               Tick(dialog, 121);
                               Press(dialog, 1);
                           }),
              1);
    const SearchConditions confirmed = app->engine.conditions;
    // 検索 on an empty dialog states no condition: the last one stays.
    RunCondition(4, [](WindowHandle dialog) { Press(dialog, 1); });
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_PageUp}) {
        app->engine.conditions.Clear();
        ASSERT_EQ(RunCondition(4,
                               [&](WindowHandle dialog) {
                                   EXPECT_EQ(Box(dialog, 101)->text(), QString()) << "a fresh opening is empty";
                                   QTest::keyClick(Box(dialog, 101), key);
                                   EXPECT_EQ(Box(dialog, 104)->text(), QStringLiteral("memo"));
                                   EXPECT_TRUE(Button(dialog, 121)->isChecked());
                                   Press(dialog, 1);
                               }),
                  1);
        EXPECT_EQ(app->engine.conditions.bytes, confirmed.bytes);
    }
    const struct {
        const char* what;
        int category;
        int keyBox;
        const char* typedFirst;
    } nothing[] = {
        {"another category", 5, 101, nullptr},
        {"not the first box", 4, 103, nullptr},
        {"a dialog with something in it", 4, 101, "x"},
    };
    for (const auto& c : nothing) {
        SCOPED_TRACE(c.what);
        RunCondition(c.category, [&](WindowHandle dialog) {
            if (c.typedFirst != nullptr) Type(dialog, 103, c.typedFirst);
            Box(dialog, c.keyBox)->setFocus();
            QTest::keyClick(Box(dialog, c.keyBox), Qt::Key_Up);
            EXPECT_EQ(Box(dialog, 104)->text(), QString());
            Press(dialog, 2);
        });
    }
    // SEARCHALL keeps its own: the text and あいまい検索.
    RunSearchAll([](WindowHandle dialog) {
        Type(dialog, 101, Sjis("ロック"));
        Tick(dialog, 120);
        Press(dialog, 1);
    });
    RunSearchAll([](WindowHandle dialog) {
        QTest::keyClick(Box(dialog, 101), Qt::Key_Up);
        EXPECT_EQ(Box(dialog, 101)->text(), QString::fromUtf8("ロック"));
        EXPECT_TRUE(Button(dialog, 120)->isChecked());
        Press(dialog, 2);
    });
}

// The control of a dialog's client area whose top left corner stands at
// (x, y) dialog units, or null.
QWidget* ControlPlacedAt(QWidget* client, int x, int y) {
    for (QWidget* child : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->pos() == QPoint(x * 9 / 4, y * 17 / 8)) return child;
    return nullptr;
}

// Each of the dialogs on screen: every text box shows a line of text with
// its ascenders and descenders whole, and every label, box and button has
// room for its caption.
TEST_F(ConditionDialogTest, NoTextIsCutInAnyDialog) {
    const std::string line = Sjis("漢gj");  // fits the narrowest box
    QImage alone(400, 100, QImage::Format_RGB32);
    const std::vector<std::string> names = {"EIGA", "MUS_", "BOOK", "TAMB",  "COOK",
                                            "ZATU", "SEARCHALL", "INDEX", "AboutBox"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        SetDialogHandler([&](WindowHandle dialog, const DialogTemplate& dialogTemplate) {
            QWidget* client = WidgetOf(dialog);
            for (const DialogControl& control : dialogTemplate.controls) {
                SCOPED_TRACE(Utf8(control.text) + " " + std::to_string(control.id));
                // Labels, group boxes and the icon (id -1) are found by their place.
                QWidget* widget = control.id == -1 ? ControlPlacedAt(client, control.x, control.y)
                                                   : WidgetOf(GetDlgItem(dialog, control.id));
                EXPECT_NE(widget, nullptr);
                if (widget == nullptr) continue;  // the dialog still has to end
                if (auto* box = qobject_cast<QLineEdit*>(widget)) {
                    SetDlgItemText(dialog, control.id, line);
                    alone.fill(Qt::white);
                    {
                        QPainter painter(&alone);
                        painter.setFont(box->font());
                        painter.drawText(10, 50, box->text());
                    }
                    EXPECT_EQ(box->text(), QString::fromStdString(Utf8(line)));
                    EXPECT_EQ(InkRows(box->grab().toImage(), 1), InkRows(alone, 0));
                    continue;
                }
                // A caption that needs more than the control's width is cut;
                // the part of a box past the dialog's edge does not show.
                const int shownWidth = std::min(widget->width(), client->width() - widget->x());
                int needed = widget->sizeHint().width();
                // A push button's size hint has a least width of the style's
                // own; its caption needs only the text and the margins.
                if (auto* button = qobject_cast<QPushButton*>(widget))
                    needed = button->fontMetrics().horizontalAdvance(button->text()) +
                             2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
                EXPECT_LE(needed, shownWidth);
                EXPECT_LE(widget->fontMetrics().height(), widget->height());
            }
            SendMessage(dialog, WM_COMMAND, IDCANCEL);
        });
        EXPECT_EQ(DialogBox(name, app->windows.main, [](WindowHandle dialog, unsigned message, WordParam wordParam, LongParam) {
                      if (message != WM_COMMAND || wordParam != IDCANCEL) return false;
                      EndDialog(dialog, 0);
                      return true;
                  }),
                  0);
    }
}

}  // namespace
}  // namespace karuno::testing
