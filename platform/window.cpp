// Windows: the layer's state, window classes, creating and destroying
// windows, their place, texts and focus.

#include "platform/window.h"
#include "platform/inspect.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/internal/geometry.h"
#include "platform/internal/qt_text.h"
#include "platform/internal/state.h"
#include "platform/internal/widgets.h"

namespace karuno::platform {
namespace detail {
namespace {

// The one live state: set by WindowSystem's constructor, null before it and again from the middle
// of its destructor on. Code that can run at such times has to go through FindWindowRecord,
// HandleOfWidget or LiveState, which bear a null; CurrentState aborts.
State* current = nullptr;

// The size of a top-level window that leaves it to the system.
constexpr int DefaultWidth = 720;
constexpr int DefaultHeight = 540;

// These names belong to the built-in controls: RegisterClass refuses them and CreateWindow hands
// them to CreateControl.
bool IsControlClass(std::string_view name) {
    return SameClassName(name, "BUTTON") || SameClassName(name, "EDIT") || SameClassName(name, "STATIC");
}

// Makes the record, then the widget, and only then lets the window's procedure run. A child needs
// a parent record with a client widget, which CreateWindow has checked. Gives the empty handle
// when the window does not survive its own creation.
WindowHandle CreatePaintedWindow(const WindowClass& windowClass, std::string_view title, unsigned style, int x,
                                 int y, int width, int height, WindowRecord* parentRecord, MenuHandle menu,
                                 int childId) {
    bool child = (style & WS_CHILD) != 0;
    // Only a child is entered under its parent. A top-level window with an owner has an empty
    // parent here, so GetParent gives nothing for it and DestroyWindow on the owner does not reach
    // it through `children`.
    WindowRecord& record = AddWindowRecord(WindowKind::Painted, child ? parentRecord->handle : WindowHandle{});
    WindowHandle handle = record.handle;
    record.className = windowClass.name;
    record.classStyle = windowClass.style;
    record.procedure = windowClass.procedure;
    record.background = windowClass.background;
    record.style = style;
    record.id = child ? childId : 0;
    record.title = std::string(title);

    QWidget* parentWidget = nullptr;
    if (child) {
        // A child sits in its parent's client widget, so its x and y count from the corner of that
        // area.
        parentWidget = parentRecord->client;
    } else if (parentRecord != nullptr) {
        parentWidget = TopLevelWidget(parentRecord->handle);
    }
    auto* frame = new FrameWidget(handle, parentWidget, child && (style & WS_BORDER) != 0, (style & WS_VSCROLL) != 0);
    record.widget = frame;
    record.client = frame->Client();
    record.scrollBar = frame->ScrollBar();
    ConnectScrollBar(record);
    if (!child) {
        // With a parent widget Qt would otherwise embed the frame in it; the flag makes an owned
        // window a window of its own.
        frame->setWindowFlag(Qt::Window);
        frame->setWindowTitle(FromCp932(title));
        frame->setFont(FontOf(CurrentState().systemFont));
        if (auto icon = CurrentState().icons.find(windowClass.icon.value); icon != CurrentState().icons.end()) {
            frame->setWindowIcon(icon->second);
        }
        // The menu is recorded only if it has a bar to show; any other handle leaves the window
        // without one.
        if (QMenuBar* bar = MenuBarOf(menu)) {
            record.menu = menu;
            frame->SetMenuBar(bar);
            SetMenuOwner(menu, handle);
        }
        // One default is enough to replace both: a width of 300 with a default height still gives
        // 720 by 540.
        if (width == CW_USEDEFAULT || height == CW_USEDEFAULT) {
            width = DefaultWidth;
            height = DefaultHeight;
        }
        // Only the size is set, which leaves the placing to the system.
        if (x == CW_USEDEFAULT || y == CW_USEDEFAULT) {
            frame->resize(width, height);
        } else {
            frame->setGeometry(x, y, width, height);
        }
    } else {
        // Negative sizes, which a parent's layout arithmetic can give in a small window, become 0.
        frame->setGeometry(x, y, std::max(0, width), std::max(0, height));
    }
    // The same order as in MoveWindow: the frame is laid out first, then the surface is fitted,
    // and then the client area is marked for painting.
    frame->LayOut();
    FitSurface(record);
    InvalidateRegion(record, ClientRectOf(record), true);

    // A string_view need not end in a zero byte, so the C strings of the CreateStruct are made
    // from copies. They live until this function returns; a WM_CREATE handler that wants to keep a
    // text must copy it.
    std::string classNameText = windowClass.name;
    std::string titleText(title);
    CreateStruct create{classNameText.c_str(), titleText.c_str(), style, x, y, width, height,
                        child ? parentRecord->handle : WindowHandle{}, record.id};
    // From here on the window's procedure runs and may destroy the window, so `record` must not be
    // used any more; each later step looks the handle up again.
    MessageResult created = SendMessage(handle, WM_CREATE, 0, reinterpret_cast<LongParam>(&create));
    if (FindWindowRecord(handle) == nullptr) return {};
    // -1 is the handler's refusal. The window then goes the usual way, and so still receives
    // WM_DESTROY.
    if (created == -1) {
        DestroyWindow(handle);
        return {};
    }
    // Sent after WM_CREATE, so that a handler which lays out its children on a size message finds
    // them already made.
    SendSize(handle);
    if ((style & WS_VISIBLE) != 0 && FindWindowRecord(handle) != nullptr) ShowWindow(handle, SW_SHOW);
    return FindWindowRecord(handle) != nullptr ? handle : WindowHandle{};
}

}  // namespace

// For code that cannot go on without the layer. Using it before the WindowSystem is made or after
// it is gone ends the program with a message.
State& CurrentState() {
    if (current == nullptr) {
        std::fputs("karuno: the windowing layer was used without a WindowSystem\n", stderr);
        std::abort();
    }
    return *current;
}

// Null for the empty handle, for a destroyed window and when there is no WindowSystem. The pointer
// holds only until the window is forgotten, so look it up again after anything that may run a
// window procedure.
WindowRecord* FindWindowRecord(WindowHandle window) {
    if (!window || current == nullptr) return nullptr;
    auto found = current->windows.find(window.value);
    return found == current->windows.end() ? nullptr : found->second.get();
}

// Records are held through unique_ptr, so references to them stay good while further windows are
// added. Children are listed in the order they were made, which is the order GetDlgItem searches
// and DestroyWindow follows.
WindowRecord& AddWindowRecord(WindowKind kind, WindowHandle parent) {
    State& state = CurrentState();
    auto record = std::make_unique<WindowRecord>();
    record->handle = WindowHandle{state.NewHandle()};
    record->kind = kind;
    record->parent = parent;
    // Taken before the unique_ptr is moved into the table; afterwards `record` is empty.
    WindowRecord& added = *record;
    state.windows.emplace(added.handle.value, std::move(record));
    if (WindowRecord* parentRecord = FindWindowRecord(parent)) parentRecord->children.push_back(added.handle);
    return added;
}

// Removes all that refers to the window, then its record. It sends no message and leaves the
// children alone; DestroyWindow sees to both beforehand.
void ForgetWindow(WindowHandle window) {
    State& state = CurrentState();
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) return;
    if (WindowRecord* parentRecord = FindWindowRecord(record->parent)) {
        std::erase(parentRecord->children, window);
    }
    for (auto it = state.timers.begin(); it != state.timers.end();) {
        it = it->first.window == window.value ? state.timers.erase(it) : std::next(it);
    }
    // Ticks already due but not yet delivered are kept apart from the timers, so they have to be
    // dropped as well.
    std::erase_if(state.pendingTicks, [&](const TimerKey& key) { return key.window == window.value; });
    ForgetAccessibleRows(*record);
    // Keeps messages already posted from being delivered to a window that is gone.
    DropQueuedMessages([&](const Message& message) { return message.window == window; });
    if (record->widget) {
        // The call may come from within one of the widget's own events, where deleting it at once
        // would pull it from under Qt. It is hidden now and deleted by the event loop, and the
        // list lets WindowSystem's destructor delete it if the loop never gets to it.
        record->widget->hide();
        state.destroyedWidgets.push_back(record->widget);
        record->widget->deleteLater();
    }
    // Last, because `record` points into this entry.
    state.windows.erase(window.value);
}

// For a child this is the window it lies in; for a top-level window it is its own frame.
QWidget* TopLevelWidget(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || !record->widget) return nullptr;
    return record->widget->window();
}

// Matches a window's outer widget or its client, and nothing inside or around them: the scroll bar
// of a painted window gives the empty handle. Searches all windows in turn.
WindowHandle HandleOfWidget(const QWidget* widget) {
    if (widget == nullptr || current == nullptr) return {};
    for (const auto& [value, record] : current->windows) {
        if (record->widget == widget || record->client == widget) return record->handle;
    }
    return {};
}

void RaiseWindow(QWidget& window) {
    // The offscreen platform of the tests has no stacking order.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) window.raise();
    window.activateWindow();
}

// Unlike CurrentState this may give null, so callers have to test it.
State* LiveState() { return current; }

// Names of different length are never equal. The casts matter: toupper is undefined for a negative
// char, which bytes above 0x7F can be.
bool SameClassName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
    });
}

}  // namespace detail

using namespace detail;

// The QApplication must exist already, since the event filter is installed on it. A second
// WindowSystem while one lives ends the program.
WindowSystem::WindowSystem() {
    if (current != nullptr) {
        std::fputs("karuno: a second WindowSystem was made\n", stderr);
        std::abort();
    }
    // Set before the stock objects are made, so that code reached from there can already use
    // CurrentState.
    current = new State;
    CreateStockObjects(*current);
    current->doubleClickGuard = std::make_unique<DoubleClickGuard>();
    QApplication::instance()->installEventFilter(current->doubleClickGuard.get());
    QAccessible::installFactory(PaintedWindowAccessible);
}

// Takes the layer down in order: first what needs the records, then the list of widgets to delete,
// then `current`, the widgets, and the state last.
WindowSystem::~WindowSystem() {
    State* state = current;
    QAccessible::removeFactory(PaintedWindowAccessible);
    for (const auto& [value, record] : state->windows) ForgetAccessibleRows(*record);
    // Qt stacks override cursors, so one left behind would outlast the layer.
    if (state->waitCursorShown) QApplication::restoreOverrideCursor();
    state->timers.clear();
    std::vector<QPointer<QWidget>> widgets = state->destroyedWidgets;
    // From here on only widgets without a parent are listed, as Qt deletes the others along with
    // their parents. The QPointers turn null if a widget goes earlier, so none is deleted twice.
    if (state->helpViewer && state->helpViewer->parentWidget() == nullptr) widgets.push_back(state->helpViewer);
    if (state->chartWindow && state->chartWindow->parentWidget() == nullptr) widgets.push_back(state->chartWindow);
    for (const auto& [value, record] : state->windows) {
        if (record->widget && record->widget->parentWidget() == nullptr) widgets.push_back(record->widget);
    }
    for (const auto& [value, menu] : state->menus) {
        if (menu.bar && menu.bar->parentWidget() == nullptr) widgets.push_back(menu.bar.data());
        if (menu.popup && menu.popup->parentWidget() == nullptr) widgets.push_back(menu.popup.data());
    }
    // Cleared before the widgets are deleted: events they cause on the way out then find no
    // windows and reach no window procedure.
    current = nullptr;
    for (const QPointer<QWidget>& widget : widgets) delete widget.data();
    delete state;
}

// False for an empty name, a missing procedure, a control's name, or a name already registered; in
// the last case the first registration stays as it was.
bool RegisterClass(const WindowClass& windowClass) {
    State& state = CurrentState();
    if (windowClass.name.empty() || !windowClass.procedure || IsControlClass(windowClass.name)) return false;
    return state.classes.emplace(windowClass.name, windowClass).second;
}

// Controls are made by CreateControl and exist only as children; any other name must have been
// registered. Every failure gives the empty handle.
WindowHandle CreateWindow(std::string_view className, std::string_view title, unsigned style, int x, int y,
                          int width, int height, WindowHandle parent, MenuHandle menu, int childId) {
    State& state = CurrentState();
    WindowRecord* parentRecord = FindWindowRecord(parent);
    bool child = (style & WS_CHILD) != 0;
    if (child && (parentRecord == nullptr || !parentRecord->client)) return {};
    if (IsControlClass(className)) {
        if (!child) return {};
        WindowRecord* control = CreateControl(className, title, style, x, y, width, height, *parentRecord, childId);
        return control != nullptr ? control->handle : WindowHandle{};
    }
    auto found = state.classes.find(std::string(className));
    if (found == state.classes.end()) return {};
    // A copy, so that the class stays valid whatever the window's handlers do to the table of
    // classes during creation.
    WindowClass windowClass = found->second;
    return CreatePaintedWindow(windowClass, title, style, x, y, width, height, parentRecord, menu, childId);
}

// The window hears WM_DESTROY while its children still exist, so its handler can still read their
// texts. The children go next, each in the same way, and the window's own record last.
bool DestroyWindow(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) return false;
    if (record->kind == WindowKind::Painted) CallProcedure(*record, WM_DESTROY, 0, 0);
    // The handler may have destroyed the window itself; the aim is reached then, hence true.
    if ((record = FindWindowRecord(window)) == nullptr) return true;
    // A copy, because each child takes itself out of the parent's list as it is forgotten.
    std::vector<WindowHandle> children = record->children;
    for (WindowHandle child : children) DestroyWindow(child);
    ForgetWindow(window);
    return true;
}

bool IsWindow(WindowHandle window) { return FindWindowRecord(window) != nullptr; }

// Any command other than SW_HIDE shows the window. The result tells whether it was visible before,
// not whether the call worked.
bool ShowWindow(WindowHandle window, int command) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || !record->widget) return false;
    // isHidden asks about the widget's own state: a child that is shown inside a hidden parent
    // counts as visible here, though IsWindowVisible says false for it.
    bool wasVisible = !record->widget->isHidden();
    if (command == SW_HIDE) {
        record->style &= ~WS_VISIBLE;
        record->widget->hide();
        return wasVisible;
    }
    record->style |= WS_VISIBLE;
    record->widget->show();
    if (record->widget->isWindow()) RaiseWindow(*record->widget);
    if (!wasVisible) InvalidatePaintedTree(window);
    return wasVisible;
}

bool IsWindowVisible(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    return record != nullptr && record->widget && record->widget->isVisible();
}

// Negative sizes become 0. The window gets its size message even if the size is unchanged.
bool MoveWindow(WindowHandle window, int x, int y, int width, int height, bool repaint) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || !record->widget) return false;
    width = std::max(0, width);
    height = std::max(0, height);
    // Marks the record for as long as the geometry is being set; SendSize follows once, after the
    // flag is cleared and the surface fitted.
    record->moving = true;
    record->widget->setGeometry(x, y, width, height);
    if (auto* frame = dynamic_cast<FrameWidget*>(record->widget.data())) frame->LayOut();
    record->moving = false;
    if (record->Paints()) FitSurface(*record);
    SendSize(window);
    // The size handler may have destroyed the window, so the record is looked up afresh before it
    // is used again.
    if (repaint && (record = FindWindowRecord(window)) != nullptr) {
        if (record->Paints()) {
            InvalidateRegion(*record, ClientRectOf(*record), true);
        } else if (record->widget) {
            record->widget->update();
        }
    }
    return true;
}

Rect GetClientRect(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) return {};
    return FromQRect(ClientRectOf(*record));
}

// For a child this counts from its parent widget, for a top-level window from the screen, without
// the frame the system draws around it.
Rect GetWindowRect(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || !record->widget) return {};
    return FromQRect(record->widget->geometry());
}

// Also false when a window around it is disabled, as Qt passes that state down.
bool IsWindowEnabled(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    return record != nullptr && record->widget && record->widget->isEnabled();
}

// Asks whether enough of the window's top band shows to drag it back. A window 720 wide at left =
// -700 shows at most 20 pixels on a screen starting at 0, fewer than 48, so the answer is false.
bool IsOnScreen(const Rect& frame) {
    constexpr int Caption = 24;   // of the window's top band, in pixels
    constexpr int Grip = 48;      // what of it must show to be taken
    const QRect top(frame.left, frame.top, std::max(0, frame.right - frame.left), Caption);
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shown = top & screen->availableGeometry();
        // One screen alone must show enough; parts on two screens are not added up. A window
        // narrower than 48 must show its full width, and one row of the band is enough in height.
        if (shown.width() >= std::min(Grip, top.width()) && shown.height() > 0) return true;
    }
    return false;
}

// Returns whether the window was disabled before, so disabling an enabled one gives false, as does
// an unknown handle.
bool EnableWindow(WindowHandle window, bool enable) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || !record->widget) return false;
    bool wasDisabled = !record->widget->isEnabled();
    record->widget->setEnabled(enable);
    if (enable) {
        record->style &= ~WS_DISABLED;
    } else {
        record->style |= WS_DISABLED;
    }
    return wasDisabled;
}

WindowHandle GetParent(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    return record != nullptr ? record->parent : WindowHandle{};
}

// Looks at direct children only and takes the first made when several share an id.
WindowHandle GetDlgItem(WindowHandle parent, int childId) {
    WindowRecord* record = FindWindowRecord(parent);
    if (record == nullptr) return {};
    for (WindowHandle child : record->children) {
        if (WindowRecord* childRecord = FindWindowRecord(child); childRecord != nullptr && childRecord->id == childId) {
            return child;
        }
    }
    return {};
}

int GetDlgCtrlID(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    return record != nullptr ? record->id : 0;
}

// Finds top-level painted windows only, not dialogs, controls or children. The class name is
// compared without regard to case, the title byte for byte; an empty title matches any.
WindowHandle FindWindow(std::string_view className, std::string_view title) {
    for (const auto& [value, record] : CurrentState().windows) {
        if (record->kind != WindowKind::Painted || record->parent) continue;
        if (!SameClassName(record->className, className)) continue;
        if (!title.empty() && record->title != title) continue;
        return record->handle;
    }
    return {};
}

// A control's text is set through SetControlText; painted windows and dialogs keep theirs in the
// record as the bytes given, and Qt receives it converted. For a painted child the title is only
// remembered.
bool SetWindowText(WindowHandle window, std::string_view text) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) return false;
    if (record->kind != WindowKind::Painted && record->kind != WindowKind::Dialog) return SetControlText(*record, text);
    record->title = std::string(text);
    if (record->widget && record->widget->isWindow()) record->widget->setWindowTitle(FromCp932(text));
    return true;
}

bool SetPaintTraceNote(WindowHandle window, std::string_view note) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) return false;
    record->traceNote = std::string(note);
    return true;
}

// Reads from where SetWindowText put it, so both must tell the same kinds of window apart.
std::string GetWindowText(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) return {};
    if (record->kind != WindowKind::Painted && record->kind != WindowKind::Dialog) return ControlText(*record);
    return record->title;
}

// Returns the window that had the focus before, also when `window` names nothing and the focus
// stays where it is. A painted window takes the focus in its client widget, not its frame.
WindowHandle SetFocus(WindowHandle window) {
    WindowHandle previous = GetFocus();
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) return previous;
    QWidget* target = record->kind == WindowKind::Painted ? record->client.data() : record->widget.data();
    if (target != nullptr) target->setFocus(Qt::OtherFocusReason);
    return previous;
}

// Empty when no widget of this program has the focus, or when the one that has it is not itself a
// window's widget or client.
WindowHandle GetFocus() { return HandleOfWidget(QApplication::focusWidget()); }

WindowHandle GetActiveWindow() { return HandleOfWidget(QApplication::activeWindow()); }

// A child brings up the top-level window it lies in. A minimized one is restored first, since
// raising alone would not open it.
bool BringWindowToTop(WindowHandle window) {
    QWidget* top = TopLevelWidget(window);
    if (top == nullptr) return false;
    if (top->isMinimized()) top->showNormal();
    RaiseWindow(*top);
    return true;
}

// The client widget where there is one, otherwise the outer widget.
QWidget* WidgetOf(WindowHandle window) {
    detail::WindowRecord* record = detail::FindWindowRecord(window);
    if (record == nullptr) return nullptr;
    return record->client ? record->client.data() : record->widget.data();
}

// An empty image for a window that does not paint. QImage shares its pixels until one side
// changes, so the result is cheap to hand out.
QImage SurfaceOf(WindowHandle window) {
    detail::WindowRecord* record = detail::FindWindowRecord(window);
    if (record == nullptr || !record->Paints()) return {};
    return record->surface;
}

}  // namespace karuno::platform
