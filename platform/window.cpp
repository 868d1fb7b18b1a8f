#include "platform/window.h"
#include "platform/inspect.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QGuiApplication>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/internal/qt_text.h"
#include "platform/internal/state.h"
#include "platform/internal/widgets.h"

namespace karuno::platform {
namespace detail {
namespace {

State* current = nullptr;

constexpr CursorHandle ArrowCursor{0xFFFF0001u};
constexpr CursorHandle WaitCursor{0xFFFF0002u};
// The size of a top-level window that leaves it to the system.
constexpr int DefaultWidth = 720;
constexpr int DefaultHeight = 540;

bool SameClassName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
    });
}

bool IsControlClass(std::string_view name) {
    return SameClassName(name, "BUTTON") || SameClassName(name, "EDIT") || SameClassName(name, "STATIC");
}

void WakeUp() {
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
}

QRect ClientRectOf(const WindowRecord& record) {
    if (record.Paints()) return QRect(QPoint(0, 0), record.surface.size());
    if (record.client) return record.client->rect();
    return {};
}

QRect ToQRect(const Rect& rect) { return QRect(rect.left, rect.top, rect.Width(), rect.Height()); }

Rect FromQRect(const QRect& rect) {
    if (rect.isEmpty()) return {};
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

// The first visible window, in creation order, that waits for a paint.
WindowHandle NextWindowToPaint() {
    for (const auto& [value, record] : CurrentState().windows) {
        if (!record->Paints() || record->invalid.isEmpty()) continue;
        if (record->widget && record->widget->isVisible()) return record->handle;
    }
    return {};
}

void DropQueuedMessages(const std::function<bool(const Message&)>& drop) {
    auto& queue = CurrentState().queue;
    queue.erase(std::remove_if(queue.begin(), queue.end(), drop), queue.end());
}

// The user's actions on a window's scroll bar, as WM_VSCROLL requests. The
// thumb goes back to where the program keeps it, except while dragged.
void OnScrollAction(WindowHandle window, int action) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || !record->scrollBar) return;
    QScrollBar* bar = record->scrollBar;
    unsigned code = 0;
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
        case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
        case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
        case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
        case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
        case QAbstractSlider::SliderMove:
            SendMessage(window, WM_VSCROLL, SB_THUMBTRACK, MakeLong(static_cast<unsigned>(bar->sliderPosition()), 0));
            return;
        default: return;
    }
    SendMessage(window, WM_VSCROLL, code, 0);
    SendMessage(window, WM_VSCROLL, SB_ENDSCROLL, 0);
    if ((record = FindWindowRecord(window)) != nullptr && record->scrollBar) {
        record->scrollBar->setSliderPosition(record->scrollPos);
    }
}

void OnThumbReleased(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || !record->scrollBar) return;
    auto position = static_cast<unsigned>(record->scrollBar->sliderPosition());
    SendMessage(window, WM_VSCROLL, SB_THUMBPOSITION, MakeLong(position, 0));
    SendMessage(window, WM_VSCROLL, SB_ENDSCROLL, 0);
    if ((record = FindWindowRecord(window)) != nullptr && record->scrollBar) {
        QSignalBlocker blocker(record->scrollBar.data());
        record->scrollBar->setValue(record->scrollPos);
    }
}

void ApplyScrollBar(WindowRecord& record) {
    if (!record.scrollBar) return;
    QScrollBar* bar = record.scrollBar;
    QSignalBlocker blocker(bar);
    bool usable = record.scrollMax > record.scrollMin;
    bar->setEnabled(usable);
    bar->setRange(record.scrollMin, std::max(record.scrollMin, record.scrollMax));
    if (!bar->isSliderDown()) bar->setValue(record.scrollPos);
}

void InvalidatePaintedTree(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) return;
    if (record->Paints()) InvalidateRegion(*record, ClientRectOf(*record), true);
    for (WindowHandle child : record->children) InvalidatePaintedTree(child);
}

MessageResult CallProcedure(WindowRecord& record, unsigned message, WordParam wordParam, LongParam longParam) {
    WindowProcedure procedure = record.procedure;  // the record may go during the call
    if (!procedure) return DefWindowProc(record.handle, message, wordParam, longParam);
    return procedure(record.handle, message, wordParam, longParam);
}

WindowHandle CreatePaintedWindow(const WindowClass& windowClass, std::string_view title, unsigned style, int x,
                                 int y, int width, int height, WindowRecord* parentRecord, MenuHandle menu,
                                 int childId) {
    bool child = (style & WS_CHILD) != 0;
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
        parentWidget = parentRecord->client;
    } else if (parentRecord != nullptr) {
        parentWidget = TopLevelWidget(parentRecord->handle);
    }
    auto* frame = new FrameWidget(handle, parentWidget, child && (style & WS_BORDER) != 0, (style & WS_VSCROLL) != 0);
    record.widget = frame;
    record.client = frame->Client();
    record.scrollBar = frame->ScrollBar();
    if (record.scrollBar) {
        record.scrollBar->setEnabled(false);
        record.scrollBar->setRange(0, 0);
        record.scrollBar->setPageStep(1);
        QObject::connect(record.scrollBar.data(), &QAbstractSlider::actionTriggered, record.scrollBar.data(),
                         [handle](int action) { OnScrollAction(handle, action); });
        QObject::connect(record.scrollBar.data(), &QAbstractSlider::sliderReleased, record.scrollBar.data(),
                         [handle] { OnThumbReleased(handle); });
    }
    if (!child) {
        frame->setWindowFlag(Qt::Window);
        frame->setWindowTitle(FromCp932(title));
        frame->setFont(FontOf(CurrentState().systemFont));
        if (auto icon = CurrentState().icons.find(windowClass.icon.value); icon != CurrentState().icons.end()) {
            frame->setWindowIcon(icon->second);
        }
        if (QMenuBar* bar = MenuBarOf(menu)) {
            record.menu = menu;
            frame->SetMenuBar(bar);
            SetMenuOwner(menu, handle);
        }
        if (width == CW_USEDEFAULT || height == CW_USEDEFAULT) {
            width = DefaultWidth;
            height = DefaultHeight;
        }
        if (x == CW_USEDEFAULT || y == CW_USEDEFAULT) {
            frame->resize(width, height);
        } else {
            frame->setGeometry(x, y, width, height);
        }
    } else {
        frame->setGeometry(x, y, std::max(0, width), std::max(0, height));
    }
    frame->LayOut();
    FitSurface(record);
    InvalidateRegion(record, ClientRectOf(record), true);

    std::string classNameText = windowClass.name;
    std::string titleText(title);
    CreateStruct create{classNameText.c_str(), titleText.c_str(), style, x, y, width, height,
                        child ? parentRecord->handle : WindowHandle{}, record.id};
    MessageResult created = SendMessage(handle, WM_CREATE, 0, reinterpret_cast<LongParam>(&create));
    if (FindWindowRecord(handle) == nullptr) return {};
    if (created == -1) {
        DestroyWindow(handle);
        return {};
    }
    SendSize(handle);
    if ((style & WS_VISIBLE) != 0 && FindWindowRecord(handle) != nullptr) ShowWindow(handle, SW_SHOW);
    return FindWindowRecord(handle) != nullptr ? handle : WindowHandle{};
}

}  // namespace

State& CurrentState() {
    if (current == nullptr) {
        std::fputs("karuno: the windowing layer was used without a WindowSystem\n", stderr);
        std::abort();
    }
    return *current;
}

WindowRecord* FindWindowRecord(WindowHandle window) {
    if (!window || current == nullptr) return nullptr;
    auto found = current->windows.find(window.value);
    return found == current->windows.end() ? nullptr : found->second.get();
}

WindowRecord& AddWindowRecord(WindowKind kind, WindowHandle parent) {
    State& state = CurrentState();
    auto record = std::make_unique<WindowRecord>();
    record->handle = WindowHandle{state.NewHandle()};
    record->kind = kind;
    record->parent = parent;
    WindowRecord& added = *record;
    state.windows.emplace(added.handle.value, std::move(record));
    if (WindowRecord* parentRecord = FindWindowRecord(parent)) parentRecord->children.push_back(added.handle);
    return added;
}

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
    std::erase_if(state.pendingTicks, [&](const TimerKey& key) { return key.window == window.value; });
    DropQueuedMessages([&](const Message& message) { return message.window == window; });
    if (record->widget) {
        record->widget->hide();
        state.destroyedWidgets.push_back(record->widget);
        record->widget->deleteLater();
    }
    state.windows.erase(window.value);
}

void InvalidateRegion(WindowRecord& record, const QRegion& region, bool erase) {
    QRegion inside = region.intersected(ClientRectOf(record));
    if (inside.isEmpty()) return;
    record.invalid += inside;
    if (erase) record.eraseInvalid = true;
    WakeUp();
}

void FitSurface(WindowRecord& record) {
    QWidget* shown = record.kind == WindowKind::Painted ? record.client.data() : record.widget.data();
    if (shown == nullptr) return;
    QSize size = shown->size();
    if (size == record.surface.size()) return;
    QImage surface(size, QImage::Format_RGB32);
    if (!surface.isNull()) {
        Color background = record.kind == WindowKind::OwnerDrawButton ? GetSysColor(COLOR_BTNFACE)
                                                                      : GetSysColor(COLOR_WINDOW);
        if (BrushRecord* brush = FindBrush(record.background); brush != nullptr && !brush->hollow) {
            background = brush->color;
        }
        surface.fill(ToQColor(background));
        if (!record.surface.isNull()) {
            QPainter painter(&surface);
            painter.drawImage(0, 0, record.surface);
        }
    }
    record.surface = std::move(surface);
    record.invalid &= QRegion(QRect(QPoint(0, 0), size));
}

void SendSize(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || record->kind != WindowKind::Painted) return;
    QSize size = record->surface.size();
    SendMessage(window, WM_SIZE, 0, MakeLong(static_cast<unsigned>(size.width()), static_cast<unsigned>(size.height())));
}

void ClientResized(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || record->moving || !record->Paints()) return;
    QWidget* shown = record->kind == WindowKind::Painted ? record->client.data() : record->widget.data();
    if (shown == nullptr || shown->size() == record->surface.size()) return;
    FitSurface(*record);
    InvalidateRegion(*record, ClientRectOf(*record), true);
    SendSize(window);
}

void PaintWindow(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || record->invalid.isEmpty()) return;
    if (record->kind == WindowKind::Painted) {
        record->paintBegun = false;
        CallProcedure(*record, WM_PAINT, 0, 0);
        if ((record = FindWindowRecord(window)) != nullptr && !record->paintBegun) {
            // A procedure that ignores WM_PAINT still leaves the window valid.
            record->invalid = QRegion();
            record->eraseInvalid = false;
        }
        return;
    }
    if (record->kind != WindowKind::OwnerDrawButton) return;
    auto* button = static_cast<QAbstractButton*>(record->widget.data());
    if (button == nullptr) return;
    if (record->eraseInvalid) record->surface.fill(ToQColor(GetSysColor(COLOR_BTNFACE)));
    record->invalid = QRegion();
    record->eraseInvalid = false;
    State& state = CurrentState();
    DeviceContext dc{state.NewHandle()};
    DeviceContextRecord context;
    context.window = window;
    context.font = state.systemFont;
    context.textColor = GetSysColor(COLOR_BTNTEXT);
    context.backColor = GetSysColor(COLOR_BTNFACE);
    state.contexts.emplace(dc.value, context);
    DrawItem item;
    item.controlType = ODT_BUTTON;
    item.controlId = static_cast<unsigned>(record->id);
    item.itemAction = ODA_DRAWENTIRE;
    if (button->isDown()) item.itemState |= ODS_SELECTED;
    if (!button->isEnabled()) item.itemState |= ODS_DISABLED;
    if (button->hasFocus()) item.itemState |= ODS_FOCUS;
    item.item = window;
    item.dc = dc;
    item.itemRect = FromQRect(QRect(QPoint(0, 0), record->surface.size()));
    SendMessage(record->parent, WM_DRAWITEM, static_cast<WordParam>(record->id), reinterpret_cast<LongParam>(&item));
    state.contexts.erase(dc.value);
    if ((record = FindWindowRecord(window)) != nullptr && record->widget) record->widget->update();
}

QWidget* TopLevelWidget(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || !record->widget) return nullptr;
    return record->widget->window();
}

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

void EndWaitCursor() {
    State& state = CurrentState();
    if (!state.waitCursorShown) return;
    state.waitCursorShown = false;
    QApplication::restoreOverrideCursor();
}

Wait NextMessage(Message& message, const std::function<bool()>& stopWaiting) {
    State& state = CurrentState();
    EndWaitCursor();
    auto onlyTicksWait = [&state] {
        return std::all_of(state.queue.begin(), state.queue.end(),
                           [](const Message& queued) { return queued.message == WM_TIMER; });
    };
    while (true) {
        // The quit message comes once the posted messages before it are done.
        if (state.quitPosted && onlyTicksWait()) return Wait::Quit;
        if (stopWaiting && stopWaiting()) return Wait::Stopped;
        if (!state.queue.empty()) {
            message = state.queue.front();
            state.queue.pop_front();
            if (message.message == WM_TIMER) state.pendingTicks.erase(TimerKey{message.window.value, static_cast<unsigned>(message.wordParam)});
            return Wait::Message;
        }
        if (WindowHandle window = NextWindowToPaint()) {
            message = Message{window, WM_PAINT, 0, 0};
            return Wait::Message;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (current == nullptr) return Wait::Quit;
    }
}

}  // namespace detail

using namespace detail;

WindowSystem::WindowSystem() {
    if (current != nullptr) {
        std::fputs("karuno: a second WindowSystem was made\n", stderr);
        std::abort();
    }
    current = new State;
    CreateStockObjects(*current);
}

WindowSystem::~WindowSystem() {
    State* state = current;
    if (state->waitCursorShown) QApplication::restoreOverrideCursor();
    state->timers.clear();
    std::vector<QPointer<QWidget>> widgets = state->destroyedWidgets;
    for (const auto& [value, record] : state->windows) {
        if (record->widget && record->widget->parentWidget() == nullptr) widgets.push_back(record->widget);
    }
    for (const auto& [value, menu] : state->menus) {
        if (menu.bar && menu.bar->parentWidget() == nullptr) widgets.push_back(menu.bar.data());
        if (menu.popup && menu.popup->parentWidget() == nullptr) widgets.push_back(menu.popup.data());
    }
    current = nullptr;
    for (const QPointer<QWidget>& widget : widgets) delete widget.data();
    delete state;
}

bool RegisterClass(const WindowClass& windowClass) {
    State& state = CurrentState();
    if (windowClass.name.empty() || !windowClass.procedure || IsControlClass(windowClass.name)) return false;
    return state.classes.emplace(windowClass.name, windowClass).second;
}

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
    WindowClass windowClass = found->second;
    return CreatePaintedWindow(windowClass, title, style, x, y, width, height, parentRecord, menu, childId);
}

bool DestroyWindow(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) return false;
    if (record->kind == WindowKind::Painted) CallProcedure(*record, WM_DESTROY, 0, 0);
    if ((record = FindWindowRecord(window)) == nullptr) return true;
    std::vector<WindowHandle> children = record->children;
    for (WindowHandle child : children) DestroyWindow(child);
    ForgetWindow(window);
    return true;
}

bool IsWindow(WindowHandle window) { return FindWindowRecord(window) != nullptr; }

bool ShowWindow(WindowHandle window, int command) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || !record->widget) return false;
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

bool MoveWindow(WindowHandle window, int x, int y, int width, int height, bool repaint) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || !record->widget) return false;
    width = std::max(0, width);
    height = std::max(0, height);
    record->moving = true;
    record->widget->setGeometry(x, y, width, height);
    if (auto* frame = dynamic_cast<FrameWidget*>(record->widget.data())) frame->LayOut();
    record->moving = false;
    if (record->Paints()) FitSurface(*record);
    SendSize(window);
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

Rect GetWindowRect(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || !record->widget) return {};
    return FromQRect(record->widget->geometry());
}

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

bool IsWindowEnabled(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    return record != nullptr && record->widget && record->widget->isEnabled();
}

WindowHandle GetParent(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    return record != nullptr ? record->parent : WindowHandle{};
}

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

WindowHandle FindWindow(std::string_view className, std::string_view title) {
    for (const auto& [value, record] : CurrentState().windows) {
        if (record->kind != WindowKind::Painted || record->parent) continue;
        if (record->className != className) continue;
        if (!title.empty() && record->title != title) continue;
        return record->handle;
    }
    return {};
}

bool SetWindowText(WindowHandle window, std::string_view text) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) return false;
    if (record->kind != WindowKind::Painted && record->kind != WindowKind::Dialog) return SetControlText(*record, text);
    record->title = std::string(text);
    if (record->widget && record->widget->isWindow()) record->widget->setWindowTitle(FromCp932(text));
    return true;
}

std::string GetWindowText(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) return {};
    if (record->kind != WindowKind::Painted && record->kind != WindowKind::Dialog) return ControlText(*record);
    return record->title;
}

MessageResult SendMessage(WindowHandle window, unsigned message, WordParam wordParam, LongParam longParam) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) return 0;
    switch (record->kind) {
        case WindowKind::Painted: return CallProcedure(*record, message, wordParam, longParam);
        case WindowKind::Dialog: return DialogMessage(*record, message, wordParam, longParam);
        default:
            if (message == WM_PAINT && record->kind == WindowKind::OwnerDrawButton) {
                PaintWindow(window);
                return 0;
            }
            return ControlMessage(*record, message, wordParam, longParam);
    }
}

bool PostMessage(WindowHandle window, unsigned message, WordParam wordParam, LongParam longParam) {
    if (window && FindWindowRecord(window) == nullptr) return false;
    CurrentState().queue.push_back(Message{window, message, wordParam, longParam});
    WakeUp();
    return true;
}

void PostQuitMessage(int exitCode) {
    State& state = CurrentState();
    state.quitPosted = true;
    state.exitCode = exitCode;
    WakeUp();
}

MessageResult DefWindowProc(WindowHandle window, unsigned message, WordParam wordParam, LongParam) {
    switch (message) {
        case WM_SYSCOMMAND:
            if ((wordParam & 0xFFF0u) == SC_CLOSE) SendMessage(window, WM_CLOSE, 0, 0);
            return 0;
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_PAINT: {
            PaintStruct paint;
            BeginPaint(window, paint);
            EndPaint(window, paint);
            return 0;
        }
        default: return 0;
    }
}

bool GetMessage(Message& message) {
    if (NextMessage(message, {}) == Wait::Quit) {
        CurrentState().quitPosted = false;
        message = Message{};
        return false;
    }
    return true;
}

void TranslateMessage(const Message&) {}

MessageResult DispatchMessage(const Message& message) {
    if (!message.window) return 0;
    if (message.message == WM_PAINT) {
        PaintWindow(message.window);
        return 0;
    }
    return SendMessage(message.window, message.message, message.wordParam, message.longParam);
}

int RunMessageLoop() {
    Message message;
    while (GetMessage(message)) {
        TranslateMessage(message);
        DispatchMessage(message);
    }
    return CurrentState().exitCode;
}

void DispatchPendingMessages() {
    State& state = CurrentState();
    // Bounded, so that a message that posts itself again cannot hold a test.
    for (int round = 0; round < 10000; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (state.quitPosted && state.queue.empty()) return;
        if (!state.queue.empty()) {
            Message message = state.queue.front();
            state.queue.pop_front();
            if (message.message == WM_TIMER) state.pendingTicks.erase(TimerKey{message.window.value, static_cast<unsigned>(message.wordParam)});
            DispatchMessage(message);
            continue;
        }
        if (WindowHandle window = NextWindowToPaint()) {
            PaintWindow(window);
            continue;
        }
        return;
    }
}

bool InvalidateRect(WindowHandle window, const Rect* rect, bool erase) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) return false;
    if (!record->Paints()) {
        if (record->widget) record->widget->update();
        return true;
    }
    QRegion region = rect != nullptr ? QRegion(ToQRect(*rect)) : QRegion(ClientRectOf(*record));
    InvalidateRegion(*record, region, erase);
    return true;
}

bool ValidateRect(WindowHandle window, const Rect* rect) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) return false;
    if (rect == nullptr) {
        record->invalid = QRegion();
    } else {
        record->invalid -= QRegion(ToQRect(*rect));
    }
    if (record->invalid.isEmpty()) record->eraseInvalid = false;
    return true;
}

Rect GetUpdateRect(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) return {};
    return FromQRect(record->invalid.boundingRect());
}

bool UpdateWindow(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) return false;
    if (!record->Paints() || record->invalid.isEmpty() || !record->widget || !record->widget->isVisible()) return true;
    PaintWindow(window);
    // Show it now too: the caller may keep the event loop waiting a while.
    if ((record = FindWindowRecord(window)) != nullptr) {
        QWidget* shown = record->kind == WindowKind::Painted ? record->client.data() : record->widget.data();
        if (shown != nullptr) shown->repaint();
    }
    return true;
}

bool ScrollWindow(WindowHandle window, int dx, int dy, const Rect* scroll, const Rect* clip) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || !record->Paints() || record->surface.isNull()) return false;
    QRect client = ClientRectOf(*record);
    QRect source = scroll != nullptr ? ToQRect(*scroll).intersected(client) : client;
    QRect bounds = clip != nullptr ? ToQRect(*clip).intersected(client) : client;
    QImage before = record->surface.copy();
    {
        QPainter painter(&record->surface);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setClipRect(bounds);
        painter.drawImage(source.topLeft() + QPoint(dx, dy), before, source);
    }
    // What moved away is uncovered; what lay invalid moves with the contents.
    QRegion moved = QRegion(source.translated(dx, dy)).intersected(bounds);
    QRegion uncovered = QRegion(source).intersected(bounds).subtracted(moved);
    QRegion carried = record->invalid.intersected(source).translated(dx, dy).intersected(bounds);
    record->invalid += carried;
    InvalidateRegion(*record, uncovered, true);
    if (record->client) record->client->update();
    return true;
}

bool SetScrollRange(WindowHandle window, int bar, int minimum, int maximum, bool) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || bar != SB_VERT || !record->scrollBar) return false;
    record->scrollMin = minimum;
    record->scrollMax = maximum;
    record->scrollPos = std::clamp(record->scrollPos, minimum, std::max(minimum, maximum));
    ApplyScrollBar(*record);
    return true;
}

int SetScrollPos(WindowHandle window, int bar, int position, bool) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || bar != SB_VERT || !record->scrollBar) return 0;
    int previous = record->scrollPos;
    record->scrollPos = std::clamp(position, record->scrollMin, std::max(record->scrollMin, record->scrollMax));
    ApplyScrollBar(*record);
    return previous;
}

int GetScrollPos(WindowHandle window, int bar) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || bar != SB_VERT) return 0;
    return record->scrollPos;
}

WindowHandle SetFocus(WindowHandle window) {
    WindowHandle previous = GetFocus();
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) return previous;
    QWidget* target = record->kind == WindowKind::Painted ? record->client.data() : record->widget.data();
    if (target != nullptr) target->setFocus(Qt::OtherFocusReason);
    return previous;
}

WindowHandle GetFocus() { return HandleOfWidget(QApplication::focusWidget()); }

WindowHandle GetActiveWindow() { return HandleOfWidget(QApplication::activeWindow()); }

bool BringWindowToTop(WindowHandle window) {
    QWidget* top = TopLevelWidget(window);
    if (top == nullptr) return false;
    if (top->isMinimized()) top->showNormal();
    RaiseWindow(*top);
    return true;
}

unsigned SetTimer(WindowHandle window, unsigned id, unsigned milliseconds) {
    State& state = CurrentState();
    if (id == 0 || FindWindowRecord(window) == nullptr) return 0;
    TimerKey key{window.value, id};
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(static_cast<int>(std::clamp(milliseconds, 1u, 0x7FFFFFFFu)));
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [key] {
        if (current == nullptr || current->pendingTicks.contains(key)) return;
        current->pendingTicks.insert(key);
        current->queue.push_back(Message{WindowHandle{key.window}, WM_TIMER, key.id, 0});
    });
    timer->start();
    state.timers[key] = std::move(timer);
    return id;
}

bool KillTimer(WindowHandle window, unsigned id) {
    State& state = CurrentState();
    TimerKey key{window.value, id};
    if (state.timers.erase(key) == 0) return false;
    state.pendingTicks.erase(key);
    DropQueuedMessages([&](const Message& message) {
        return message.window == window && message.message == WM_TIMER && message.wordParam == id;
    });
    return true;
}

CursorHandle LoadCursor(StandardCursor cursor) { return cursor == StandardCursor::Wait ? WaitCursor : ArrowCursor; }

CursorHandle SetCursor(CursorHandle cursor) {
    State& state = CurrentState();
    CursorHandle previous = state.waitCursorShown ? WaitCursor : ArrowCursor;
    if (cursor == WaitCursor && !state.waitCursorShown) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        state.waitCursorShown = true;
    } else if (cursor != WaitCursor) {
        EndWaitCursor();
    }
    return previous;
}

}  // namespace karuno::platform

namespace karuno::platform {

QWidget* WidgetOf(WindowHandle window) {
    detail::WindowRecord* record = detail::FindWindowRecord(window);
    if (record == nullptr) return nullptr;
    return record->client ? record->client.data() : record->widget.data();
}

QImage SurfaceOf(WindowHandle window) {
    detail::WindowRecord* record = detail::FindWindowRecord(window);
    if (record == nullptr || !record->Paints()) return {};
    return record->surface;
}

}  // namespace karuno::platform
