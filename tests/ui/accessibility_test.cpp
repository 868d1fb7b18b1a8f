// What assistive technology sees of the program's windows through Qt's
// accessibility interfaces: names of the picture buttons and the memo, the
// rows of the result list and the selected one.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QLineEdit>

#include "collection/category_fields.h"
#include "platform/inspect.h"
#include "tests/support/sjis.h"
#include "tests/ui/program_fixture.h"

namespace karuno::testing {
namespace {

using namespace platform;

QAccessibleInterface* InterfaceOf(WindowHandle window) {
    return QAccessible::queryAccessibleInterface(WidgetOf(window));
}

QString NameOf(WindowHandle window) {
    QAccessibleInterface* shown = InterfaceOf(window);
    return shown != nullptr ? shown->text(QAccessible::Name) : QString();
}

class AccessibilityTest : public ProgramTest {};

TEST_F(AccessibilityTest, PictureButtonsAndMemoHaveNames) {
    Start();
    const char* expected[] = {"通常検索", "すべてのコメントを検索", "すべて読む", "前へ", "戻る", "次へ"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(NameOf(app->windows.toolbarButtons[i]), QString::fromUtf8(expected[i])) << i;
        EXPECT_EQ(InterfaceOf(app->windows.toolbarButtons[i])->role(), QAccessible::Button);
    }
    EXPECT_EQ(NameOf(app->windows.memoEdit), QString::fromUtf8("メモ"));
    EXPECT_EQ(InterfaceOf(app->windows.memoEdit)->role(), QAccessible::EditableText);
    // Both find boxes are named and show 検索 while empty.
    for (WindowHandle box : {app->listFind.box.Box(), app->titleFind.box.Box()}) {
        EXPECT_EQ(InterfaceOf(box)->role(), QAccessible::EditableText);
        EXPECT_TRUE(NameOf(box).endsWith(QString::fromUtf8("を検索"))) << NameOf(box).toStdString();
        auto* line = qobject_cast<QLineEdit*>(WidgetOf(box));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->placeholderText(), QString::fromUtf8("検索"));
    }
    // The category buttons have spoken texts of their own.
    EXPECT_TRUE(NameOf(app->windows.categoryButtons[0]).startsWith(QString::fromUtf8("映　画")));
}

TEST_F(AccessibilityTest, ListRowsInViewAndTheSelectedOne) {
    Start();
    OpenCategory(0);
    QAccessibleInterface* list = InterfaceOf(app->windows.boxList);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    // Every whole row and the partly visible one at the bottom.
    EXPECT_EQ(list->childCount(), VisibleRows() + 1);
    QAccessibleInterface* first = list->child(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->role(), QAccessible::ListItem);
    EXPECT_TRUE(first->text(QAccessible::Name).startsWith(QString::fromUtf8("1. "))) << first->text(QAccessible::Name).toStdString();
    EXPECT_TRUE(first->text(QAccessible::Name).endsWith(QString("[%1]").arg(Hit(1).fileNumber * 100 + Hit(1).slot, 4, 10, QChar('0'))));
    EXPECT_TRUE(first->state().selected);
    EXPECT_EQ(first->parent(), list);
    EXPECT_EQ(list->indexOfChild(first), 0);

    Key(VK_DOWN);
    Key(VK_DOWN);
    Settle();
    EXPECT_FALSE(list->child(0)->state().selected);
    EXPECT_TRUE(list->child(2)->state().selected);
    EXPECT_TRUE(list->child(2)->text(QAccessible::Name).startsWith(QString::fromUtf8("3. ")));
    // Scrolled, the rows in view are the new ones.
    Key(VK_END);
    Settle();
    QAccessibleInterface* last = list->child(list->childCount() - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->text(QAccessible::Name).startsWith(QString::fromUtf8("300. "))) << last->text(QAccessible::Name).toStdString();
    EXPECT_TRUE(last->state().selected);
}

// Every text box of the search dialogs is announced by its label, the
// static text before it, without the colon ("年　：" names the box 年).
TEST_F(AccessibilityTest, EveryDialogTextBoxIsNamedByItsLabel) {
    Start();
    for (const char* name : {"EIGA", "MUS_", "BOOK", "TAMB", "COOK", "ZATU", "SEARCHALL"}) {
        SCOPED_TRACE(name);
        int boxes = 0;
        SetDialogHandler([&](WindowHandle dialog, const DialogTemplate& dialogTemplate) {
            for (std::size_t k = 1; k < dialogTemplate.controls.size(); ++k) {
                const DialogControl& control = dialogTemplate.controls[k];
                if (control.className != "EDIT") continue;
                const DialogControl& label = dialogTemplate.controls[k - 1];
                ASSERT_EQ(label.className, "STATIC");
                QString expected = QString::fromStdString(Utf8(label.text));
                expected.remove(QChar(u'：'));
                EXPECT_EQ(NameOf(GetDlgItem(dialog, control.id)), expected.trimmed()) << control.id;
                ++boxes;
            }
            SendMessage(dialog, WM_COMMAND, IDCANCEL);
        });
        DialogBox(name, app->windows.main, [](WindowHandle dialog, unsigned message, WordParam wordParam, LongParam) {
            if (message != WM_COMMAND || wordParam != IDCANCEL) return false;
            EndDialog(dialog, 0);
            return true;
        });
        EXPECT_GT(boxes, 0);
    }
    SetDialogHandler({});
}

// The record text is announced by the category and the record's title.
TEST_F(AccessibilityTest, TheRecordTextIsNamedByCategoryAndTitle) {
    Start();
    OpenCategory(0);
    for (int hit : {1, 2}) {
        OpenHit(hit);
        const std::string label = CategoryFields(0)[0].recordLabel;
        const std::string text = GetWindowText(app->windows.recordEdit);
        ASSERT_EQ(text.rfind(label, 0), 0u);
        const std::string title = text.substr(label.size(), text.find("\r\n") - label.size());
        EXPECT_EQ(NameOf(app->windows.recordEdit), QString::fromStdString("映画: " + Utf8(title)));
    }
}

}  // namespace
}  // namespace karuno::testing
