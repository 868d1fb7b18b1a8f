#pragma once
// The windowing layer's own bookkeeping: what each handle names, the queue,
// timers and resources. Only the layer's sources include this.

#include <QFont>
#include <QGlyphRun>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <compare>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dialogs.h"
#include "platform/gdi.h"
#include "platform/menus.h"
#include "platform/window.h"

class QAccessibleInterface;
class QAction;
class QMenu;
class QMenuBar;
class QScrollBar;
class QTimer;

namespace karuno::platform::detail {

enum class WindowKind {
    Painted,          // a window of a registered class: draws into its surface
    OwnerDrawButton,  // its parent draws it into its surface on WM_DRAWITEM
    PushButton,
    CheckBox,
    RadioButton,
    GroupBox,
    SingleLineEdit,
    MultiLineEdit,
    Static,
    Dialog,
};

struct WindowRecord {
    WindowHandle handle;
    WindowKind kind = WindowKind::Painted;
    std::string className;
    unsigned classStyle = 0;
    unsigned style = 0;
    int id = 0;
    WindowHandle parent;
    std::vector<WindowHandle> children;  // in creation order
    std::string title;                   // of windows that are not controls
    std::string traceNote;               // SetPaintTraceNote
    bool moving = false;                 // MoveWindow is placing it
    WindowProcedure procedure;
    DialogProcedure dialogProcedure;
    BrushHandle background;

    QPointer<QWidget> widget;  // the outermost widget
    QPointer<QWidget> client;  // the widget whose coordinates are the client area

    QPointer<QScrollBar> scrollBar;
    int scrollMin = 0;
    int scrollMax = 0;
    int scrollPos = 0;

    QImage surface;
    QRegion invalid;
    bool eraseInvalid = false;
    bool paintBegun = false;

    MenuHandle menu;
    FontHandle font;

    std::size_t textLimit = 0;  // edit controls, in bytes; 0: none
    QString acceptedText;       // single-line edits: the text as last accepted
    bool acceptedModified = false;  // edits: the modified state that goes with acceptedText
    bool settingText = false;   // the layer itself is changing an edit's text
    // Multi-line edits: the marks as character positions, and the current one.
    std::vector<std::pair<int, int>> marks;
    int currentMark = -1;

    bool dialogEnded = false;
    int dialogResult = 0;

    // A painted list as assistive technology sees it (accessibility.h).
    bool accessibleList = false;
    std::vector<QString> accessibleRows;
    int accessibleSelected = -1;
    int accessibleRowHeight = 0;
    std::vector<unsigned> accessibleRowIds;  // QAccessible::Id of each row's interface

    bool Paints() const { return kind == WindowKind::Painted || kind == WindowKind::OwnerDrawButton; }
};

// One character of a fixed font as it is drawn in its cells: laid out the
// first time it is drawn and kept, since shaping every character of every
// row anew cost more than all the rest of a list's paint.
struct CellGlyph {
    QString text;
    int inset = 0;  // from the left of its cells
    QList<QGlyphRun> runs;  // placed with the baseline at y 0, `inset` included
    // Its outline lies inside its cells: drawn with the rest of its line,
    // since the cells' clip would leave it as it is.
    bool withinCells = false;
};

struct FontRecord {
    QFont font;
    bool fixedCells = false;  // every byte takes one cell of averageCharWidth
    TextMetrics metrics;
    // The characters of a fixed font drawn so far, by their code page 932
    // bytes (one byte, or the lead byte above the trail byte).
    mutable std::unordered_map<std::uint16_t, CellGlyph> cellGlyphs;
};

struct BrushRecord {
    Color color = 0;
    bool hollow = false;
    bool stock = false;
};

struct DeviceContextRecord {
    WindowHandle window;  // a context on a window's surface
    BitmapHandle bitmap;  // or a memory context with this bitmap selected
    BitmapHandle initialBitmap;
    QRegion clip;
    bool clipped = false;
    FontHandle font;
    BrushHandle brush;
    Color textColor = 0;
    Color backColor = 0xFFFFFF;
    int backMode = OPAQUE;
};

struct MenuRecord {
    QPointer<QMenuBar> bar;  // a menu bar, or
    QPointer<QMenu> popup;   // a popup
    std::vector<QPointer<QAction>> actions;  // by position
    std::vector<MenuHandle> subMenus;        // by position; null for commands
    std::vector<int> ids;                    // by position
    MenuHandle root;                         // the bar this menu belongs to
    WindowHandle owner;                      // the window that holds the bar
};

struct TimerKey {
    std::uint32_t window = 0;
    unsigned id = 0;
    auto operator<=>(const TimerKey&) const = default;
};

struct State {
    std::uint32_t nextHandle = 1;
    std::map<std::string, WindowClass> classes;
    std::map<std::uint32_t, std::unique_ptr<WindowRecord>> windows;
    std::map<std::uint32_t, FontRecord> fonts;
    std::map<std::uint32_t, BrushRecord> brushes;
    std::map<std::uint32_t, QImage> bitmaps;
    std::map<std::uint32_t, DeviceContextRecord> contexts;
    std::map<std::uint32_t, MenuRecord> menus;
    std::map<std::uint32_t, QIcon> icons;
    FontHandle systemFont;
    FontHandle fixedFont;
    std::map<StockBrush, BrushHandle> stockBrushes;

    std::deque<Message> queue;
    bool quitPosted = false;
    int exitCode = 0;
    std::map<TimerKey, std::unique_ptr<QTimer>> timers;
    std::set<TimerKey> pendingTicks;
    bool waitCursorShown = false;

    std::map<std::string, QImage, std::less<>> bitmapResources;
    std::map<std::string, QImage, std::less<>> iconResources;
    std::map<std::string, MenuTemplate, std::less<>> menuResources;
    std::map<std::string, DialogTemplate, std::less<>> dialogResources;

    std::vector<QPointer<QWidget>> destroyedWidgets;  // deleted later, or with the state

    // Installed on the application while the state lives (widgets.h).
    std::unique_ptr<QObject> doubleClickGuard;

    MessageBoxHandler messageBoxHandler;
    DialogHandler dialogHandler;

    QPointer<QWidget> helpViewer;  // the help viewer's window while it is open
    QPointer<QWidget> chartWindow;  // the chart window while it is open
    std::string helpFolder;        // where help files are looked up; empty: the program's folder

    std::uint32_t NewHandle() { return nextHandle++; }
};

// The state of the living WindowSystem; using the layer without one is a
// fault of the program and stops it.
State& CurrentState();

WindowRecord* FindWindowRecord(WindowHandle window);
DeviceContextRecord* FindContext(DeviceContext dc);
FontRecord* FindFont(FontHandle font);
QImage* FindBitmap(BitmapHandle bitmap);
BrushRecord* FindBrush(BrushHandle brush);

// Window bookkeeping shared by the windows, controls and dialogs.
WindowRecord& AddWindowRecord(WindowKind kind, WindowHandle parent);
void ForgetWindow(WindowHandle window);
void InvalidateRegion(WindowRecord& record, const QRegion& region, bool erase);
// Gives the surface the client widget's size, with the new part filled
// with the background.
void FitSurface(WindowRecord& record);
void SendSize(WindowHandle window);
// The client widget changed size under Qt (a user's resize): adopt it.
void ClientResized(WindowHandle window);
// WM_PAINT for a painted window, WM_DRAWITEM to the parent for an
// owner-drawn button.
void PaintWindow(WindowHandle window);
// The top-level widget a window belongs to.
QWidget* TopLevelWidget(WindowHandle window);
// Waits for the next message as GetMessage does; `stopWaiting` ends the
// wait early (a dialog that ended).
enum class Wait { Message, Quit, Stopped };
Wait NextMessage(Message& message, const std::function<bool()>& stopWaiting);
WindowHandle HandleOfWidget(const QWidget* widget);
void EndWaitCursor();
// Raises and activates a top-level widget.
void RaiseWindow(QWidget& window);

// Class names compare without regard to case ("button" is "BUTTON").
bool SameClassName(std::string_view a, std::string_view b);
// The state of the living WindowSystem, or null.
State* LiveState();
// Wakes the message loop when it waits for Qt's events.
void WakeUp();
void DropQueuedMessages(const std::function<bool(const Message&)>& drop);
// The window's procedure, or the default one.
MessageResult CallProcedure(WindowRecord& record, unsigned message, WordParam wordParam, LongParam longParam);

// The accessibility interface of the windows of the program's classes
// (accessibility.cpp), a factory for QAccessible::installFactory.
QAccessibleInterface* PaintedWindowAccessible(const QString& className, QObject* object);
// Drops the interfaces of a window's list rows.
void ForgetAccessibleRows(WindowRecord& record);

// Painting (painting.cpp).
QRect ClientRectOf(const WindowRecord& record);
// The first visible window, in creation order, that waits for a paint.
WindowHandle NextWindowToPaint();
// Invalidates (with erase) the window and the painted windows inside it.
void InvalidatePaintedTree(WindowHandle window);
// Turns the user's actions on a window's scroll bar into WM_VSCROLL.
void ConnectScrollBar(WindowRecord& record);

// Controls (controls.cpp).
WindowRecord* CreateControl(std::string_view className, std::string_view text, unsigned style, int x, int y,
                            int width, int height, WindowRecord& parent, int id);
MessageResult ControlMessage(WindowRecord& record, unsigned message, WordParam wordParam, LongParam longParam);
bool SetControlText(WindowRecord& record, std::string_view text);
std::string ControlText(const WindowRecord& record);
// The controls of the group `control` is in: from the nearest control at or
// before it with WS_GROUP up to the next control with WS_GROUP.
std::vector<WindowHandle> GroupOf(WindowHandle control);
// The arrow keys on a check box or radio button: the focus goes to the
// next (or previous) control of its group, and an automatic radio button
// that gets it is chosen. False when `control` is no such button.
bool MoveInGroup(WindowHandle control, bool forward);
// The parent's procedure or dialog procedure for a control's notification.
void NotifyParent(WindowHandle control, unsigned message, WordParam wordParam, LongParam longParam);

// Dialog procedure calls (dialogs.cpp).
MessageResult DialogMessage(WindowRecord& record, unsigned message, WordParam wordParam, LongParam longParam);

// Menus (menus.cpp): attach a bar to a window's frame.
QMenuBar* MenuBarOf(MenuHandle menu);
void SetMenuOwner(MenuHandle menu, WindowHandle owner);

// GDI (gdi.cpp).
void CreateStockObjects(State& state);
QFont FontOf(FontHandle font);
QColor ToQColor(Color color);

}  // namespace karuno::platform::detail
