// Messages: sending, the queue and the loop, timers and the wait cursor.

#include "platform/window.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include "platform/internal/geometry.h"
#include "platform/internal/qt_text.h"
#include "platform/internal/state.h"
#include "platform/internal/widgets.h"

namespace karuno::platform {
namespace detail {
namespace {

constexpr CursorHandle ArrowCursor{0xFFFF0001u};
constexpr CursorHandle WaitCursor{0xFFFF0002u};

}  // namespace

// Ends the wait inside processEvents, so that NextMessage looks at the queue and the quit flag
// again. Without it a change made while the loop sleeps could go unnoticed until some other event
// came.
void WakeUp() {
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
}

void DropQueuedMessages(const std::function<bool(const Message&)>& drop) {
    auto& queue = CurrentState().queue;
    queue.erase(std::remove_if(queue.begin(), queue.end(), drop), queue.end());
}

MessageResult CallProcedure(WindowRecord& record, unsigned message, WordParam wordParam, LongParam longParam) {
    WindowProcedure procedure = record.procedure;  // the record may go during the call
    if (!procedure) return DefWindowProc(record.handle, message, wordParam, longParam);
    return procedure(record.handle, message, wordParam, longParam);
}

// Qt keeps override cursors on a stack, so each restore must match one set. The flag sees to that
// and makes repeated calls harmless.
void EndWaitCursor() {
    State& state = CurrentState();
    if (!state.waitCursorShown) return;
    state.waitCursorShown = false;
    QApplication::restoreOverrideCursor();
}

// Sources are tried in a fixed order: quit, the caller's stop condition, queued messages,
// painting, and only then sleep. `stopWaiting` may be empty, as it is from GetMessage.
Wait NextMessage(Message& message, const std::function<bool()>& stopWaiting) {
    State& state = CurrentState();
    EndWaitCursor();
    // Also true for an empty queue. With quit posted, a queue of WM_COMMAND and WM_TIMER still
    // delivers the command, but the tick left over does not delay the quit.
    auto onlyTicksWait = [&state] {
        return std::all_of(state.queue.begin(), state.queue.end(),
                           [](const Message& queued) { return queued.message == WM_TIMER; });
    };
    while (true) {
        // The quit message comes once the posted messages before it are done.
        if (state.quitPosted && onlyTicksWait()) return Wait::Quit;
        // Tested before the queue is read, so messages still waiting stay there for whoever reads
        // next.
        if (stopWaiting && stopWaiting()) return Wait::Stopped;
        if (!state.queue.empty()) {
            message = state.queue.front();
            state.queue.pop_front();
            // Frees the key so that the timer's next timeout can queue a tick again; otherwise the
            // timer would fall silent after its first one.
            if (message.message == WM_TIMER) state.pendingTicks.erase(TimerKey{message.window.value, static_cast<unsigned>(message.wordParam)});
            return Wait::Message;
        }
        // Reached only with an empty queue, so posted messages are handled before any window is
        // painted.
        if (WindowHandle window = NextWindowToPaint()) {
            message = Message{window, WM_PAINT, 0, 0};
            return Wait::Message;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // Handling events may have ended the state. `state` would then be a dangling reference, so
        // this check must come before the loop uses it again.
        if (LiveState() == nullptr) return Wait::Quit;
    }
}

}  // namespace detail

using namespace detail;

// Runs the handler at once and returns its result, passing by the queue. An unknown window gives
// 0.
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
    // From another thread the message is handed to the layer's own thread,
    // which queues it there; the window may be gone by then.
    QCoreApplication* application = QCoreApplication::instance();
    if (application != nullptr && QThread::currentThread() != application->thread()) {
        QMetaObject::invokeMethod(
            application,
            [window, message, wordParam, longParam] {
                // Now on the application's thread, so this call takes the queueing path below.
                if (LiveState() != nullptr) PostMessage(window, message, wordParam, longParam);
            },
            Qt::QueuedConnection);
        // True here means only that the message was handed over, not that the window exists.
        return true;
    }
    // An empty window handle is accepted; DispatchMessage later ignores such a message, but a
    // caller of GetMessage can see it.
    if (window && FindWindowRecord(window) == nullptr) return false;
    CurrentState().queue.push_back(Message{window, message, wordParam, longParam});
    WakeUp();
    return true;
}

void PostQuitMessage(int exitCode) {
    State& state = CurrentState();
    // Quit is a flag rather than a queue entry, which lets NextMessage hold it back until posted
    // messages are done. A second call before then replaces the exit code.
    state.quitPosted = true;
    state.exitCode = exitCode;
    WakeUp();
}

MessageResult DefWindowProc(WindowHandle window, unsigned message, WordParam wordParam, LongParam) {
    switch (message) {
        case WM_SYSCOMMAND:
            // The low four bits of the code are masked off, so 0xF063 also counts as SC_CLOSE
            // (0xF060). Sending WM_CLOSE, rather than destroying the window here, gives its
            // procedure the chance to refuse.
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
        // Cleared so that a later loop does not end at once. The exit code stays for
        // RunMessageLoop to read.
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

// Works off what is pending without ever sleeping. Each round lets Qt handle its events, then
// dispatches one message or paints one window, and the first round that finds neither ends it.
void DispatchPendingMessages() {
    State& state = CurrentState();
    EndWaitCursor();
    // Bounded, so that a message that posts itself again cannot hold a test.
    for (int round = 0; round < 10000; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Unlike NextMessage, this dispatches queued ticks before stopping. The quit flag stays
        // set for the next GetMessage, and windows still to be painted are left.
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

unsigned SetTimer(WindowHandle window, unsigned id, unsigned milliseconds) {
    State& state = CurrentState();
    if (FindWindowRecord(window) == nullptr) return 0;
    TimerKey key{window.value, id};
    auto timer = std::make_unique<QTimer>();
    // An interval of 0 becomes 1, and the upper bound keeps the value within a signed int.
    timer->setInterval(static_cast<int>(std::clamp(milliseconds, 1u, 0x7FFFFFFFu)));
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [key] {
        State* live = LiveState();
        // At most one tick per timer waits in the queue: three timeouts before the first is taken
        // out still give a single WM_TIMER.
        if (live == nullptr || live->pendingTicks.contains(key)) return;
        live->pendingTicks.insert(key);
        live->queue.push_back(Message{WindowHandle{key.window}, WM_TIMER, key.id, 0});
    });
    timer->start();
    // Setting a timer again with the same window and id replaces the old one, so its interval
    // starts afresh.
    state.timers[key] = std::move(timer);
    return id != 0 ? id : 1;  // nonzero for success, also for timer 0
}

bool KillTimer(WindowHandle window, unsigned id) {
    State& state = CurrentState();
    TimerKey key{window.value, id};
    if (state.timers.erase(key) == 0) return false;
    // A key left behind here would keep a new timer with the same window and id from ever queueing
    // a tick.
    state.pendingTicks.erase(key);
    // Ticks queued before the kill are removed too, so none arrives afterwards.
    DropQueuedMessages([&](const Message& message) {
        return message.window == window && message.message == WM_TIMER && message.wordParam == id;
    });
    return true;
}

CursorHandle LoadCursor(StandardCursor cursor) { return cursor == StandardCursor::Wait ? WaitCursor : ArrowCursor; }

CursorHandle SetCursor(CursorHandle cursor) {
    State& state = CurrentState();
    CursorHandle previous = state.waitCursorShown ? WaitCursor : ArrowCursor;
    // Setting the wait cursor twice pushes only one override. It lasts until another cursor is set
    // or the program next asks for a message, since NextMessage and DispatchPendingMessages both
    // end it.
    if (cursor == WaitCursor && !state.waitCursorShown) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        state.waitCursorShown = true;
    } else if (cursor != WaitCursor) {
        EndWaitCursor();
    }
    return previous;
}

}  // namespace karuno::platform
