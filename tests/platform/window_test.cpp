// Windows and messages: creation, synchronous sends, sizes, the queue,
// timers and the quit message.

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QThread>

#include "tests/platform/fixture.h"

namespace karuno::platform::testing {
namespace {

using WindowTest = PlatformTest;

// Exercises windows through the recorded messages of a probe procedure: what creation, moves,
// keys, clicks, menus and timers send, and when. Sent messages are handled before the call
// returns, while posted ones wait until the test runs the queue. Many tests clear the record just
// before the step they examine, and some install a reaction to choose the procedure's answer to
// one message. Input is fed in at the Qt widgets and checked as it arrives on the Windows side.
constexpr unsigned ProbeMessage = WM_USER + 1;

TEST_F(WindowTest, CreationHandlesWmCreateThenWmSizeBeforeItReturns) {
    WindowHandle parent = TopLevel();
    // The parent's own creation messages are dropped, so the first two entries belong to the
    // child.
    received.clear();
    WindowHandle child = Child(parent, 5, 6, 120, 80, WS_BORDER, 47);
    ASSERT_TRUE(child);
    // Stops the test before the entries are indexed if creation sent fewer than two messages.
    ASSERT_GE(received.size(), 2u);
    EXPECT_EQ(received[0].message, WM_CREATE);
    auto* create = reinterpret_cast<const CreateStruct*>(received[0].longParam);
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(received[1].message, WM_SIZE);
    Rect client = GetClientRect(child);
    // WM_SIZE carries the client size, width in the low word and height in the high one. It is
    // compared with GetClientRect and not with the 120 by 80 asked for, as the border takes its
    // share.
    EXPECT_EQ(received[1].longParam, MakeLong(static_cast<unsigned>(client.Width()), static_cast<unsigned>(client.Height())));
    EXPECT_EQ(GetDlgItem(parent, 47), child);
    EXPECT_EQ(GetParent(child), parent);
}

TEST_F(WindowTest, CreationFailsWithoutAWindow) {
    WindowHandle parent = TopLevel();
    EXPECT_FALSE(CreateWindow("NoSuchClass", "", WS_CHILD, 0, 0, 10, 10, parent, {}, 1));
    // The class is a known one here. Creation fails because a WS_CHILD window needs a parent.
    EXPECT_FALSE(CreateWindow("Probe", "", WS_CHILD, 0, 0, 10, 10, WindowHandle{}, {}, 1));
    // Answering WM_CREATE with -1 refuses the window: the caller gets an empty handle and the
    // parent keeps no child under that id.
    reactions[WM_CREATE] = [](WindowHandle, WordParam, LongParam) { return MessageResult{-1}; };
    WindowHandle refused = Child(parent, 0, 0, 10, 10);
    EXPECT_FALSE(refused);
    EXPECT_FALSE(GetDlgItem(parent, 1));
}

TEST_F(WindowTest, SendMessageRunsTheReceiverBeforeReturningAndPostMessageWaitsForTheLoop) {
    WindowHandle window = TopLevel();
    // The answer is built from both parameters, so 40 + 2 = 42 shows that they arrive and that the
    // result comes back to the sender.
    reactions[WM_USER] = [](WindowHandle, WordParam wordParam, LongParam longParam) {
        return MessageResult(static_cast<MessageResult>(wordParam) + longParam);
    };
    received.clear();
    EXPECT_EQ(SendMessage(window, WM_USER, 40, 2), 42);
    ASSERT_EQ(Messages(window, WM_USER).size(), 1u);

    received.clear();
    EXPECT_TRUE(PostMessage(window, WM_USER, 1, 1));
    EXPECT_TRUE(Messages(window, WM_USER).empty());
    DispatchPendingMessages();
    EXPECT_EQ(Messages(window, WM_USER).size(), 1u);
    // Sending to an empty handle reaches nobody and gives 0.
    EXPECT_EQ(SendMessage(WindowHandle{}, WM_USER, 1, 1), 0);
}

TEST_F(WindowTest, MoveWindowSendsWmSizeAtOnceAndLeavesThePaintToLater) {
    WindowHandle parent = TopLevel();
    WindowHandle child = Child(parent, 0, 0, 50, 50);
    // The child's first paint is taken care of here, so a WM_PAINT seen later comes from the move.
    DispatchPendingMessages();
    received.clear();
    ASSERT_TRUE(MoveWindow(child, 10, 20, 200, 100, true));
    auto sizes = Messages(child, WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].longParam, MakeLong(200, 100));
    EXPECT_TRUE(Messages(child, WM_PAINT).empty());
    // The whole new client is invalid at once, although the WM_PAINT for it comes only when the
    // queue runs.
    EXPECT_EQ(GetUpdateRect(child), (Rect{0, 0, 200, 100}));
    DispatchPendingMessages();
    EXPECT_EQ(Messages(child, WM_PAINT).size(), 1u);
    // Right and bottom are position plus size: 10 + 200 and 20 + 100.
    EXPECT_EQ(GetWindowRect(child), (Rect{10, 20, 210, 120}));
}

TEST_F(WindowTest, KeysReachTheFocusedWindowAsVirtualKeys) {
    WindowHandle parent = TopLevel();
    WindowHandle memo = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 100, 24, parent, {}, 201);
    struct Case {
        Qt::Key key;
        unsigned virtualKey;
    };
    const Case cases[] = {
        {Qt::Key_Return, VK_RETURN}, {Qt::Key_Escape, VK_ESCAPE}, {Qt::Key_Home, VK_HOME}, {Qt::Key_End, VK_END},
        {Qt::Key_PageUp, VK_PRIOR},  {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_Up, VK_UP},     {Qt::Key_Down, VK_DOWN},
        {Qt::Key_Tab, VK_TAB},       {Qt::Key_A, 'A'},            {Qt::Key_7, '7'},        {Qt::Key_F1, VK_F1},
    };
    for (const Case& c : cases) {
        // Clearing for each key lets the check ask for exactly one WM_KEYDOWN per click.
        received.clear();
        QTest::keyClick(WidgetOf(parent), c.key);
        auto keys = Messages(parent, WM_KEYDOWN);
        ASSERT_EQ(keys.size(), 1u) << c.virtualKey;
        EXPECT_EQ(keys[0].wordParam, c.virtualKey);
    }
    // A single-line edit hands Esc, the page keys, the up and down arrows
    // and Enter to its parent; what it edits with stays with it.
    WidgetOf(memo)->setFocus();
    received.clear();
    // The last three keys, Home, Left and A, are editing keys and must not turn up at the parent.
    // The others must arrive in the order they were pressed.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Return,
                        Qt::Key_Home, Qt::Key_Left, Qt::Key_A})
        QTest::keyClick(WidgetOf(memo), key);
    std::vector<WordParam> passed;
    for (const auto& key : Messages(parent, WM_KEYDOWN)) passed.push_back(key.wordParam);
    EXPECT_EQ(passed, (std::vector<WordParam>{VK_ESCAPE, VK_DOWN, VK_UP, VK_NEXT, VK_PRIOR, VK_RETURN}));
    // A multi-line edit keeps the arrows.
    WindowHandle text = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY, 0, 30, 100, 60,
                                     parent, {}, 0);
    WidgetOf(text)->setFocus();
    received.clear();
    // Of these only Esc and Page Down may reach the parent, as the arrows move within the text.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Up}) QTest::keyClick(WidgetOf(text), key);
    passed.clear();
    for (const auto& key : Messages(parent, WM_KEYDOWN)) passed.push_back(key.wordParam);
    EXPECT_EQ(passed, (std::vector<WordParam>{VK_ESCAPE, VK_NEXT}));
}

TEST_F(WindowTest, MousePressesArriveInClientCoordinates) {
    WindowHandle parent = TopLevel();
    WindowHandle list = Child(parent, 20, 30, 200, 100, WS_BORDER | WS_VSCROLL, 47);
    DispatchPendingMessages();
    QWidget* client = WidgetOf(list);
    // The child stands at (20, 30) in its parent, so an origin of (21, 31) means one pixel of
    // border on the left and on top.
    QPoint origin = client->mapTo(WidgetOf(parent), QPoint(0, 0));
    EXPECT_EQ(origin, QPoint(21, 31)) << "the client lies inside the border";
    received.clear();
    QTest::mouseClick(client, Qt::LeftButton, {}, QPoint(7, 33));
    // The different height, 50 instead of 33, tells the double click's press from the first one.
    QTest::mouseDClick(client, Qt::LeftButton, {}, QPoint(7, 50));
    auto presses = Messages(list, WM_LBUTTONDOWN);
    ASSERT_EQ(presses.size(), 2u) << "a double click is a second press";
    EXPECT_EQ(presses[0].longParam, MakeLong(7, 33));
    EXPECT_EQ(presses[1].longParam, MakeLong(7, 50));
    EXPECT_FALSE(Messages(list, WM_LBUTTONUP).empty());
}

TEST_F(WindowTest, TheSystemCloseCommandIsTheProceduresToRefuse) {
    WindowHandle window = TopLevel();
    // An answer of 1 from the procedure keeps the close from going further, so the window must
    // survive.
    reactions[WM_SYSCOMMAND] = [](WindowHandle, WordParam, LongParam) { return MessageResult{1}; };
    WidgetOf(window)->window()->close();
    EXPECT_EQ(Messages(window, WM_SYSCOMMAND).size(), 1u);
    EXPECT_TRUE(IsWindow(window));
    // Without the reaction the close goes through to WM_CLOSE and WM_DESTROY.
    reactions.erase(WM_SYSCOMMAND);
    WidgetOf(window)->window()->close();
    // The record was not cleared in between, so a count of one also shows that the refused attempt
    // sent no WM_CLOSE.
    EXPECT_EQ(Messages(window, WM_CLOSE).size(), 1u);
    EXPECT_EQ(Messages(window, WM_DESTROY).size(), 1u);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(WindowTest, TheLoopEndsOnTheQuitMessageOnceThePostedMessagesAreDone) {
    WindowHandle window = TopLevel();
    PostMessage(window, WM_USER, 7, 0);
    // The quit request is placed between two posted messages to show that it does not overtake the
    // later one: both 7 and 8 are handled before the loop returns 3.
    PostQuitMessage(3);
    PostMessage(window, WM_USER, 8, 0);
    // This empties only the test's record. The posted messages are still queued.
    received.clear();
    EXPECT_EQ(RunMessageLoop(), 3);
    auto users = Messages(window, WM_USER);
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].wordParam, 7u);
    EXPECT_EQ(users[1].wordParam, 8u);
    Message message;
    PostQuitMessage(0);
    // GetMessage returns false for the quit message, which is how a loop learns to stop.
    EXPECT_FALSE(GetMessage(message));
    // Had the quit state stayed set, the next GetMessage would fail again and this message would
    // never be returned.
    PostMessage(window, WM_USER, 9, 0);
    EXPECT_TRUE(GetMessage(message)) << "the quit message is taken once";
    EXPECT_EQ(message.wordParam, 9u);
}

TEST_F(WindowTest, TimersTickThroughTheLoopUntilKilled) {
    WindowHandle window = TopLevel();
    int ticks = 0;
    reactions[WM_TIMER] = [&](WindowHandle w, WordParam id, LongParam) {
        EXPECT_EQ(id, 5u);
        // The timer is killed from inside its own third tick, so a tick after that would raise the
        // count above 3.
        if (++ticks == 3) KillTimer(w, 5);
        return std::optional<MessageResult>(0);
    };
    // SetTimer returns the timer's id, here 5. The other 5 is the interval in milliseconds.
    ASSERT_EQ(SetTimer(window, 5, 5), 5u);
    QElapsedTimer clock;
    clock.start();
    Message message;
    while (ticks < 3 && clock.elapsed() < 5000 && GetMessage(message)) DispatchMessage(message);
    EXPECT_EQ(ticks, 3);
    // Thirty milliseconds are six intervals, so a timer still alive would be due again when the
    // queue runs.
    QThread::msleep(30);
    DispatchPendingMessages();
    EXPECT_EQ(ticks, 3);
    // Killing a timer that is already gone returns false.
    EXPECT_FALSE(KillTimer(window, 5));
}

TEST_F(WindowTest, TheWaitCursorLastsUntilTheLoopTakesTheNextMessage) {
    WindowHandle window = TopLevel();
    reactions[WM_USER] = [](WindowHandle, WordParam, LongParam) {
        // Qt stacks override cursors and each needs its own restore. Setting the wait cursor twice
        // checks that the second call adds no layer that would outlast the first restore.
        SetCursor(LoadCursor(IDC_WAIT));
        SetCursor(LoadCursor(IDC_WAIT));
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
        return std::optional<MessageResult>(0);
    };
    // SendMessage bypasses the loop, so the wait cursor is still up after the handler has
    // returned.
    SendMessage(window, WM_USER);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    PostMessage(window, ProbeMessage);
    Message message;
    // Taking a message from the queue ends the wait cursor, before that message is even
    // dispatched.
    ASSERT_TRUE(GetMessage(message));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "shown once, ended once";
}

TEST_F(WindowTest, MenuCommandsReachTheWindowAndItemsGreyByPosition) {
    // The default MenuItem between Open and Exit counts as an item of its own, hence three in the
    // File menu.
    MenuTemplate menuTemplate{
        MenuItem{"&File", 0, {MenuItem{"&Open", 31, {}}, MenuItem{}, MenuItem{"E&xit", 99, {}}}},
        MenuItem{"&Back", 4, {}},
    };
    MenuHandle menu = LoadMenu(menuTemplate);
    WindowHandle window = CreateWindow("Probe", "menu", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, {}, menu);
    ASSERT_EQ(GetMenu(window), menu);
    EXPECT_EQ(GetMenuItemCount(menu), 2);
    MenuHandle file = GetSubMenu(menu, 0);
    ASSERT_TRUE(file);
    EXPECT_EQ(GetMenuItemCount(file), 3);
    // Back is a plain command without entries below it, so there is no submenu to return.
    EXPECT_FALSE(GetSubMenu(menu, 1));

    // The return value is the state before the call: enabled first, then greyed on the next line.
    // That second call also enables Back again, without which the trigger below would do nothing,
    // as Qt ignores a disabled action.
    EXPECT_EQ(EnableMenuItem(menu, 1, MF_BYPOSITION | MF_GRAYED), static_cast<int>(MF_ENABLED));
    EXPECT_EQ(EnableMenuItem(menu, 1, MF_BYPOSITION | MF_ENABLED), static_cast<int>(MF_GRAYED));
    // The bar has positions 0 and 1 only, so position 5 finds no item and gives -1.
    EXPECT_EQ(EnableMenuItem(menu, 5, MF_BYPOSITION | MF_GRAYED), -1);
    // Exit is not on the bar itself. Looking it up by command has to go down into the File menu to
    // find id 99.
    EXPECT_EQ(EnableMenuItem(menu, 99, MF_BYCOMMAND | MF_GRAYED), static_cast<int>(MF_ENABLED));

    QWidget* frame = WidgetOf(window)->window();
    auto* bar = frame->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    received.clear();
    // Triggering the Qt actions stands in for the user's choice. Each must send one WM_COMMAND
    // with the item's id, from the bar as well as from a submenu.
    bar->actions().at(1)->trigger();
    bar->actions().at(0)->menu()->actions().at(0)->trigger();
    auto commands = Messages(window, WM_COMMAND);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].wordParam, 4u);
    EXPECT_EQ(commands[1].wordParam, 31u);
}

}  // namespace
}  // namespace karuno::platform::testing
