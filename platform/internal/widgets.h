#pragma once
// The Qt widgets behind the layer's windows. They turn Qt's input into
// messages and copy surfaces to the screen; they never call a window
// procedure to paint.

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QRadioButton>
#include <QWidget>

#include <functional>
#include <vector>

#include "platform/types.h"

class QMenuBar;
class QScrollBar;

namespace karuno::platform::detail {

// Shows a window's surface; its coordinates are the window's client area.
class SurfaceWidget : public QWidget {
public:
    SurfaceWidget(WindowHandle window, QWidget* parent);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Tab, Shift+Tab and a push button's arrow keys go round the window's
    // visible, enabled controls with WS_TABSTOP, as in a dialog.
    bool focusNextPrevChild(bool next) override;

private:
    // A key that a child control with the focus left alone, and that is not
    // the window's.
    bool CameFromChild() const;
    // Hands the focus of `hidden`, a control being hidden, to the next
    // one that takes it, as a plain focus change, not a Tab.
    bool PassFocusOnHiding(QWidget* hidden, bool next);
    // The window's controls that Tab stops at now, in creation order.
    std::vector<QWidget*> TabStops() const;

    WindowHandle window_;
};

// The outer widget of a painted window: an optional menu bar above, an
// optional border, an optional vertical scroll bar at the right, and the
// surface as the client area. A top-level frame turns the close box into
// WM_SYSCOMMAND/SC_CLOSE.
class FrameWidget : public QWidget {
public:
    FrameWidget(WindowHandle window, QWidget* parent, bool border, bool verticalScrollBar);
    SurfaceWidget* Client() const { return client_; }
    QScrollBar* ScrollBar() const { return scrollBar_; }
    void SetMenuBar(QMenuBar* menuBar);
    // Places the menu bar, scroll bar and client for the frame's size.
    void LayOut();
    // The frame size that gives the client `clientSize`.
    QSize FrameSizeFor(QSize clientSize) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The wheel over the scroll bar is the window's, as over its client.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowHandle window_;
    bool border_;
    QMenuBar* menuBar_ = nullptr;
    QScrollBar* scrollBar_ = nullptr;
    SurfaceWidget* client_ = nullptr;
};

// An owner-drawn push button: shows the surface its parent drew.
class OwnerDrawButton : public QAbstractButton {
public:
    OwnerDrawButton(WindowHandle window, QWidget* parent);
    // Has the parent draw the button's present state now.
    void Redraw();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    WindowHandle window_;
};

// A plain push button. Outside a dialog Enter presses it as Space does (in
// a dialog, Enter is the dialog's own).
class PushButton : public QPushButton {
public:
    PushButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The name of the QShortcut children of a top-level widget that are its
// accelerators (platform/accelerators.h), and whether `keys` is one.
inline constexpr const char* AcceleratorObjectName = "karuno-accelerator";
bool IsAcceleratorOf(const QWidget* top, const QKeySequence& keys);

// Hands the keys an edit control has no use for to its parent window as
// WM_KEYDOWN, so that they act there as if the parent had the focus: Esc
// and the page keys, in a single-line edit the up and down arrows and
// Enter, and in a read-only text Home and End (a caret there moves nothing
// a user reads). Keys with Ctrl, Alt or Shift stay with the edit, but for
// the window's accelerators (Ctrl+Z only while the edit has nothing to
// take back).
class ParentKeys : public QObject {
public:
    ParentKeys(WindowHandle parent, bool singleLine, bool readOnly, QObject* edit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowHandle parent_;
    bool singleLine_;
    bool readOnly_;
};

// A double click belongs to the widget that got its first press: when that
// press made another widget take its place (a click on a list row opens the
// record), the second press does not select a word there.
class DoubleClickGuard : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> pressed_;
    quint64 pressTime_ = 0;
};

// A check box or radio button whose click does what `onClick` says
// instead of Qt's own toggling, and whose arrow keys `onArrow` (given
// true for down and right) takes first.
template <typename Base>
class StateButton : public Base {
public:
    StateButton(const QString& text, QWidget* parent, std::function<void()> onClick,
                std::function<bool(bool)> onArrow)
        : Base(text, parent), onClick_(std::move(onClick)), onArrow_(std::move(onArrow)) {}

protected:
    void nextCheckState() override {
        if (onClick_) onClick_();
    }
    void keyPressEvent(QKeyEvent* event) override {
        int key = event->key();
        bool forward = key == Qt::Key_Down || key == Qt::Key_Right;
        bool backward = key == Qt::Key_Up || key == Qt::Key_Left;
        if ((forward || backward) && onArrow_ && onArrow_(forward)) return;
        Base::keyPressEvent(event);
    }

private:
    std::function<void()> onClick_;
    std::function<bool(bool)> onArrow_;
};

// A modal dialog: Enter and Esc become commands 1 and 2, and so does the
// close box (2). Its style chooses the frame: a caption bar (with a close
// box only with WS_SYSMENU) from the window system, or, without a caption,
// no frame of the window system and a modal frame (DS_MODALFRAME,
// WS_DLGFRAME) or a border (WS_BORDER) drawn around the client area.
class DialogWidget : public QDialog {
public:
    DialogWidget(WindowHandle dialog, QWidget* parent, unsigned style);
    void reject() override;
    // The client area: the controls' parent.
    QWidget* Client() const { return client_; }
    // Gives the client area `clientSize`, the drawn frame around it. A
    // client area larger than the screen leaves room for scrolls inside
    // the room the screen has.
    void SetClientSize(QSize clientSize);
    // Pixels of the frame the dialog draws itself on each side.
    int DrawnFrame() const { return frame_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The client area as shown: itself, or the scroll area around it.
    QWidget* Shown() const;

    WindowHandle dialog_;
    int frame_ = 0;
    QWidget* client_ = nullptr;
    QScrollArea* scroll_ = nullptr;  // only where the client area is larger than the screen
};

// The window flags of a dialog of style `style`.
Qt::WindowFlags DialogWindowFlags(unsigned style);

// A single-line edit with WS_BORDER as Windows draws one: a one-pixel line
// around it, so that all of its height but two pixels is room for the text
// (a dialog's 11-unit box is no taller than the font's line and a little).
class BorderedLineEdit : public QLineEdit {
public:
    BorderedLineEdit(const QString& text, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A multi-line edit with WS_BORDER: the one-pixel line around it drawn as
// for BorderedLineEdit, whole at every scale.
class BorderedTextEdit : public QPlainTextEdit {
public:
    explicit BorderedTextEdit(QWidget* parent);

protected:
    bool event(QEvent* event) override;
};

// A line one device pixel wide around `widget`, on the outermost device
// pixels wholly inside it, so that at a fractional scale it is neither
// clipped nor painted over by a neighbour.
void DrawBorderInside(QWidget& widget, QPainter& painter, const QColor& color);

// Qt's key to a virtual key, 0 when there is none.
unsigned VirtualKeyOf(int qtKey);

}  // namespace karuno::platform::detail
