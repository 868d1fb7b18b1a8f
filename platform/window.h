#pragma once
// Windows, window classes, messages and the message loop.
//
// The layer runs on Qt's event loop in one thread. A window of the
// program's own classes draws only through the GDI calls of gdi.h into a
// surface of its own; Qt just shows that surface. WM_PAINT reaches a window
// procedure only from UpdateWindow (inside the caller) or from the message
// loop for a visible window with an invalid region, never while Qt paints
// and never from inside another window's paint.
//
// All texts are code page 932 bytes.

#include <functional>
#include <string>
#include <string_view>

#include "platform/messages.h"
#include "platform/types.h"

namespace karuno::platform {

// A window procedure. It reaches the program's state through what it
// captures; it returns 0 for what it handles and gives the rest to
// DefWindowProc.
using WindowProcedure = std::function<MessageResult(WindowHandle window, unsigned message,
                                                    WordParam wordParam, LongParam longParam)>;

// The state of the windowing layer: windows, classes, queue, timers,
// resources and test hooks. Exactly one lives at a time, after the
// QApplication and before any other call of the layer; destroying it
// destroys every window it made. The calls below act on it.
class WindowSystem {
public:
    WindowSystem();
    ~WindowSystem();
    WindowSystem(const WindowSystem&) = delete;
    WindowSystem& operator=(const WindowSystem&) = delete;
};

struct WindowClass {
    std::string name;
    unsigned style = 0;  // CS_*
    WindowProcedure procedure;
    IconHandle icon;
    CursorHandle cursor;
    // Fills the invalid region when a paint begins with the erase flag.
    BrushHandle background;
};

// False when the name is taken, empty or the procedure is missing.
bool RegisterClass(const WindowClass& windowClass);

// Creates a window of a registered class or of "BUTTON", "EDIT" or
// "STATIC". WM_CREATE and then WM_SIZE are handled before it returns; a
// window whose WM_CREATE returns -1 is destroyed again. A top-level window
// (no WS_CHILD) gets `menu` as its menu bar above the client area; a child
// gets `childId`. Gives the null handle on failure (unknown class, child
// without a parent).
WindowHandle CreateWindow(std::string_view className, std::string_view title, unsigned style, int x, int y,
                          int width, int height, WindowHandle parent, MenuHandle menu, int childId = 0);
bool DestroyWindow(WindowHandle window);
bool IsWindow(WindowHandle window);

// SW_HIDE or SW_SHOW/SW_SHOWNORMAL. Showing invalidates the window. Gives
// whether it was visible before.
bool ShowWindow(WindowHandle window, int command);
bool IsWindowVisible(WindowHandle window);
// Moves a child within its parent's client area (a top-level window on the
// screen, its outer frame). Sends WM_SIZE to the procedure at once; with
// `repaint` the whole window is invalidated (with erase) and painted by the
// message loop or the next UpdateWindow.
bool MoveWindow(WindowHandle window, int x, int y, int width, int height, bool repaint);
Rect GetClientRect(WindowHandle window);
// Position and size of a child in its parent's client coordinates.
Rect GetWindowRect(WindowHandle window);
// Gives whether the window was disabled before.
bool EnableWindow(WindowHandle window, bool enable);
bool IsWindowEnabled(WindowHandle window);
// Whether a top-level window at `frame` could be taken and moved: some of
// its top band (where a caption bar is) lies on one of the screens.
bool IsOnScreen(const Rect& frame);

WindowHandle GetParent(WindowHandle window);
WindowHandle GetDlgItem(WindowHandle parent, int childId);
int GetDlgCtrlID(WindowHandle window);
// A top-level window of this program by class name (and title, unless empty).
WindowHandle FindWindow(std::string_view className, std::string_view title = {});

// Title of a top-level window, text of a control. Setting an edit
// control's text clears its modified state (EM_GETMODIFY).
bool SetWindowText(WindowHandle window, std::string_view text);
std::string GetWindowText(WindowHandle window);

// Runs the receiver's procedure (or the control's own handling) before it
// returns and gives its result; 0 for a handle that names nothing.
MessageResult SendMessage(WindowHandle window, unsigned message, WordParam wordParam = 0, LongParam longParam = 0);
// Queues a message for the message loop. The one call of the layer that
// any thread may make: from another thread it gives true at once, and the
// message is queued (or dropped, when the window has gone) on the layer's
// thread.
bool PostMessage(WindowHandle window, unsigned message, WordParam wordParam = 0, LongParam longParam = 0);
// Makes GetMessage give false (with this exit code for RunMessageLoop).
void PostQuitMessage(int exitCode);
// What the program passes on: closes on WM_SYSCOMMAND/SC_CLOSE (WM_CLOSE,
// then the window is destroyed), 0 for the rest.
MessageResult DefWindowProc(WindowHandle window, unsigned message, WordParam wordParam, LongParam longParam);

// Waits for the next message: a posted one, a timer, or WM_PAINT for a
// visible window with an invalid region (the rest of Qt's events, input
// among them, are handled while it waits and reach the procedures from
// here). False after PostQuitMessage. Returning to the loop also ends the
// wait cursor.
bool GetMessage(Message& message);
// Key translation is Qt's; kept so that loops read as usual.
void TranslateMessage(const Message& message);
MessageResult DispatchMessage(const Message& message);
// GetMessage/TranslateMessage/DispatchMessage until the quit message; gives
// its exit code.
int RunMessageLoop();
// Handles what is waiting now (Qt events, posted messages, timers that are
// due, paints) without waiting, then returns. For tests and start-up.
void DispatchPendingMessages();

// --- Painting -------------------------------------------------------------
// Adds `rect` (null: the whole client area) to the window's invalid region;
// with `erase` the next BeginPaint first fills it with the class background.
bool InvalidateRect(WindowHandle window, const Rect* rect, bool erase);
bool ValidateRect(WindowHandle window, const Rect* rect);
// The bounds of the invalid region; empty when there is none.
Rect GetUpdateRect(WindowHandle window);
// Sends WM_PAINT at once, inside the caller, when the window is visible and
// has an invalid region; does nothing otherwise.
bool UpdateWindow(WindowHandle window);
// Moves the contents of the client area (or of `scroll`) by dx, dy within
// `clip` (null: the client area) and invalidates the band left uncovered.
bool ScrollWindow(WindowHandle window, int dx, int dy, const Rect* scroll = nullptr, const Rect* clip = nullptr);

// For benchmarks that time the program from outside (KARUNO_PAINT_TRACE):
// a short note without blanks that the paint trace prints after the
// window's class, such as how many rows a list holds.
bool SetPaintTraceNote(WindowHandle window, std::string_view note);

// A short note (code page 932) under a control, under the caret of a
// multi-line edit, until the next key or a few seconds have passed: what
// the user should know of what a key just did.
bool ShowNote(WindowHandle window, std::string_view note);

// --- Vertical scroll bar of a WS_VSCROLL window ---------------------------
// The bar takes its width from the client area for good; with an empty
// range (max <= min) it is disabled. The user's actions on it arrive as
// WM_VSCROLL; the thumb stays where SetScrollPos puts it, except while it is
// dragged.
bool SetScrollRange(WindowHandle window, int bar, int minimum, int maximum, bool redraw);
// Gives the previous position. The position is clamped to the range.
int SetScrollPos(WindowHandle window, int bar, int position, bool redraw);
int GetScrollPos(WindowHandle window, int bar);

// --- Focus and activation -------------------------------------------------
// Gives the window that had the focus.
WindowHandle SetFocus(WindowHandle window);
WindowHandle GetFocus();
// The active top-level window of this program, or none.
WindowHandle GetActiveWindow();
// Raises and activates the top-level window that holds `window`.
bool BringWindowToTop(WindowHandle window);

// --- Timers ---------------------------------------------------------------
// WM_TIMER with `id` goes to the window's (or dialog's) procedure through
// the message loop every `milliseconds`; a pending tick is not repeated.
// Setting an existing id restarts it; 0 is an id like any other. Gives a
// nonzero number (`id`, or 1 for timer 0), or 0 on failure.
unsigned SetTimer(WindowHandle window, unsigned id, unsigned milliseconds);
bool KillTimer(WindowHandle window, unsigned id);

// --- Cursors --------------------------------------------------------------
enum class StandardCursor { Arrow, Wait };
inline constexpr StandardCursor IDC_ARROW = StandardCursor::Arrow;
inline constexpr StandardCursor IDC_WAIT = StandardCursor::Wait;
CursorHandle LoadCursor(StandardCursor cursor);
// The wait cursor stays until the message loop next waits for a message;
// the arrow ends it at once. Gives the previous cursor.
CursorHandle SetCursor(CursorHandle cursor);

}  // namespace karuno::platform
