// What assistive technology sees of the program's windows through Qt's
// accessibility interfaces: names of the picture buttons and the memo, the
// rows of the result list and the selected one.
#include <QAccessible>
#include <QAccessibleInterface>

#include "platform/inspect.h"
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

}  // namespace
}  // namespace karuno::testing
