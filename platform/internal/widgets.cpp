#include "platform/internal/widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTextDocument>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/internal/geometry.h"
#include "platform/internal/state.h"
#include "platform/messages.h"
#include "platform/window.h"

namespace karuno::platform::detail {
namespace {

void PaintSurface(QWidget& widget, WindowHandle window, QPaintEvent& event) {
    QPainter painter(&widget);
    const WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || record->surface.isNull()) {
        painter.fillRect(event.rect(), widget.palette().window());
        return;
    }
    // One surface pixel to each device pixel, whatever the scale.
    const QRect shown = event.rect();
    painter.drawImage(QPointF(shown.topLeft()), record->surface, DeviceRect(record->surface, shown));
}

// For benchmarks that time the program from outside: with KARUNO_PAINT_TRACE
// set, every time Qt puts a window of the program's classes on the screen a
// line "karuno-paint NANOSECONDS CLASS" goes to standard error, the time on
// the system's monotonic clock, followed by the window's note
// (SetPaintTraceNote) where it has one.
void TracePaint(WindowHandle window) {
    static const bool tracing = std::getenv("KARUNO_PAINT_TRACE") != nullptr;
    if (!tracing) return;
    const WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "karuno-paint %lld %s%s%s\n",
                 static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, record->className.c_str(),
                 record->traceNote.empty() ? "" : " ", record->traceNote.c_str());
    std::fflush(stderr);
}

LongParam MousePosition(const QMouseEvent& event) {
    QPoint point = event.position().toPoint();
    return MakeLong(static_cast<unsigned>(point.x()), static_cast<unsigned>(point.y()));
}

WordParam MouseKeys(const QMouseEvent& event) {
    WordParam keys = 0;
    if (event.buttons() & Qt::LeftButton) keys |= MK_LBUTTON;
    if (event.modifiers() & Qt::ShiftModifier) keys |= MK_SHIFT;
    if (event.modifiers() & Qt::ControlModifier) keys |= MK_CONTROL;
    return keys;
}

}  // namespace

unsigned VirtualKeyOf(int qtKey) {
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<unsigned>('A' + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return static_cast<unsigned>('0' + (qtKey - Qt::Key_0));
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return VK_F1 + static_cast<unsigned>(qtKey - Qt::Key_F1);
    switch (qtKey) {
        case Qt::Key_Backspace: return VK_BACK;
        case Qt::Key_Tab: return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Shift: return VK_SHIFT;
        case Qt::Key_Control: return VK_CONTROL;
        case Qt::Key_Escape: return VK_ESCAPE;
        case Qt::Key_Space: return VK_SPACE;
        case Qt::Key_PageUp: return VK_PRIOR;
        case Qt::Key_PageDown: return VK_NEXT;
        case Qt::Key_End: return VK_END;
        case Qt::Key_Home: return VK_HOME;
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Right: return VK_RIGHT;
        case Qt::Key_Down: return VK_DOWN;
        case Qt::Key_Insert: return VK_INSERT;
        case Qt::Key_Delete: return VK_DELETE;
        default: return 0;
    }
}

// --- SurfaceWidget ------------------------------------------------------------

SurfaceWidget::SurfaceWidget(WindowHandle window, QWidget* parent) : QWidget(parent), window_(window) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
}

bool SurfaceWidget::event(QEvent* event) {
    // Tab goes to the window's own controls when it has some (as in a
    // dialog); otherwise it belongs to the window procedure, not to Qt's
    // focus chain.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            bool forward = key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier) == 0;
            if (hasFocus() && focusNextPrevChild(forward)) return true;
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::event(event);
}

std::vector<QWidget*> SurfaceWidget::TabStops() const {
    std::vector<QWidget*> stops;
    const WindowRecord* record = FindWindowRecord(window_);
    if (record == nullptr) return stops;
    for (WindowHandle child : record->children) {
        const WindowRecord* control = FindWindowRecord(child);
        if (control == nullptr || !control->widget || (control->style & WS_TABSTOP) == 0) continue;
        QWidget* widget = control->widget;
        // A control of no size cannot be seen, so it is no stop either.
        if (widget->isVisible() && !widget->size().isEmpty() && widget->isEnabled() &&
            (widget->focusPolicy() & Qt::TabFocus) != 0)
            stops.push_back(widget);
    }
    return stops;
}

bool SurfaceWidget::focusNextPrevChild(bool next) {
    // Qt moves the focus off a widget it hides as if Tab had been pressed,
    // and a text box given the focus by Tab selects its whole text: the
    // first key typed would replace it. A control that hides is no Tab, so
    // the next control takes the focus as it is, caret and text untouched.
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && !focus->isVisible()) return PassFocusOnHiding(focus, next);
    std::vector<QWidget*> stops = TabStops();
    if (stops.empty()) return QWidget::focusNextPrevChild(next);
    auto at = std::find_if(stops.begin(), stops.end(),
                           [focus](QWidget* stop) { return stop == focus || stop->isAncestorOf(focus); });
    std::size_t count = stops.size();
    std::size_t to = 0;
    if (at == stops.end()) {
        to = next ? 0 : count - 1;
    } else {
        auto from = static_cast<std::size_t>(at - stops.begin());
        to = next ? (from + 1) % count : (from + count - 1) % count;
    }
    stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool SurfaceWidget::PassFocusOnHiding(QWidget* hidden, bool next) {
    QWidget* candidate = hidden;
    for (;;) {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (candidate == nullptr || candidate == hidden) return false;
        if (candidate->isVisible() && candidate->isEnabled() && (candidate->focusPolicy() & Qt::TabFocus) != 0 &&
            candidate->window() == window()) {
            candidate->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
}

bool SurfaceWidget::CameFromChild() const {
    const QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || focus == this || !isAncestorOf(focus)) return false;
    // A push button of this window passes on what it has no use for (all
    // but Tab, the arrows, Enter and Space), as if the window had the
    // focus: the window's own keys (Home, End ...) work while a button is
    // focused.
    return qobject_cast<const QPushButton*>(focus) == nullptr || focus->parentWidget() != this;
}

void SurfaceWidget::paintEvent(QPaintEvent* event) {
    PaintSurface(*this, window_, *event);
    TracePaint(window_);
}

void SurfaceWidget::resizeEvent(QResizeEvent*) { ClientResized(window_); }

void SurfaceWidget::keyPressEvent(QKeyEvent* event) {
    // Keys reach the window that has the focus; a key a child control left
    // alone is not the parent's (but see CameFromChild).
    if (CameFromChild()) return;
    unsigned key = VirtualKeyOf(event->key());
    if (key == 0) return QWidget::keyPressEvent(event);
    SendMessage(window_, WM_KEYDOWN, key, MakeLong(1, 0));
}

void SurfaceWidget::keyReleaseEvent(QKeyEvent* event) {
    if (CameFromChild()) return;
    unsigned key = VirtualKeyOf(event->key());
    if (key == 0 || event->isAutoRepeat()) return QWidget::keyReleaseEvent(event);
    SendMessage(window_, WM_KEYUP, key, MakeLong(1, 0));
}

void SurfaceWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    SendMessage(window_, WM_LBUTTONDOWN, MouseKeys(*event), MousePosition(*event));
}

void SurfaceWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    SendMessage(window_, WM_LBUTTONUP, MouseKeys(*event), MousePosition(*event));
}

void SurfaceWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // Without a class asking for double clicks, the second press is one more
    // press.
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    SendMessage(window_, WM_LBUTTONDOWN, MouseKeys(*event), MousePosition(*event));
}

void SurfaceWidget::mouseMoveEvent(QMouseEvent* event) {
    SendMessage(window_, WM_MOUSEMOVE, MouseKeys(*event), MousePosition(*event));
}

namespace {

// Qt gives eighths of a degree, 120 to a notch, as WM_MOUSEWHEEL counts.
void SendWheel(WindowHandle window, QWidget& client, QWheelEvent& event) {
    int delta = event.angleDelta().y();
    if (delta == 0) return event.ignore();
    delta = std::clamp(delta, -32768, 32767);
    QPoint point = client.mapFromGlobal(event.globalPosition().toPoint());
    WordParam keys = 0;
    if (event.modifiers() & Qt::ShiftModifier) keys |= MK_SHIFT;
    if (event.modifiers() & Qt::ControlModifier) keys |= MK_CONTROL;
    SendMessage(window, WM_MOUSEWHEEL, static_cast<WordParam>(MakeLong(keys, static_cast<unsigned>(delta))),
                MakeLong(static_cast<unsigned>(point.x()), static_cast<unsigned>(point.y())));
    event.accept();
}

}  // namespace

void SurfaceWidget::wheelEvent(QWheelEvent* event) { SendWheel(window_, *this, *event); }

void SurfaceWidget::focusInEvent(QFocusEvent*) { SendMessage(window_, WM_SETFOCUS, 0, 0); }

void SurfaceWidget::focusOutEvent(QFocusEvent*) { SendMessage(window_, WM_KILLFOCUS, 0, 0); }

// --- PushButton, ParentKeys, DoubleClickGuard --------------------------------

namespace {

// The push button beside `from` in the direction of an arrow key: among the
// visible, enabled push buttons of the same parent, the nearest one of the
// same row (Left, Right) or column (Up, Down); null when there is none.
QWidget* NeighbourButton(const QWidget& from, int key) {
    const QRect mine = from.geometry();
    const bool across = key == Qt::Key_Left || key == Qt::Key_Right;
    const bool forward = key == Qt::Key_Right || key == Qt::Key_Down;
    QWidget* nearest = nullptr;
    int nearestDistance = 0;
    for (PushButton* other : from.parentWidget()->findChildren<PushButton*>(Qt::FindDirectChildrenOnly)) {
        if (other == &from || !other->isVisible() || !other->isEnabled()) continue;
        const QRect theirs = other->geometry();
        const bool inLine = across ? theirs.top() <= mine.bottom() && mine.top() <= theirs.bottom()
                                   : theirs.left() <= mine.right() && mine.left() <= theirs.right();
        if (!inLine) continue;
        const int distance = across ? theirs.center().x() - mine.center().x() : theirs.center().y() - mine.center().y();
        if (forward ? distance <= 0 : distance >= 0) continue;
        if (nearest == nullptr || std::abs(distance) < nearestDistance) {
            nearest = other;
            nearestDistance = std::abs(distance);
        }
    }
    return nearest;
}

}  // namespace

void PushButton::keyPressEvent(QKeyEvent* event) {
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const bool inDialog = qobject_cast<QDialog*>(window()) != nullptr;
    bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && plain && !inDialog) {
        click();
        return;
    }
    // In a window of the program's own classes the arrows go to the
    // button beside this one as the buttons stand, not in tab order.
    const bool arrow = event->key() == Qt::Key_Left || event->key() == Qt::Key_Right ||
                       event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    if (arrow && plain && !inDialog && parentWidget() != nullptr) {
        if (QWidget* next = NeighbourButton(*this, event->key())) next->setFocus(Qt::TabFocusReason);
        return;
    }
    QPushButton::keyPressEvent(event);
}

ParentKeys::ParentKeys(WindowHandle parent, bool singleLine, bool readOnly, QObject* edit)
    : QObject(edit), parent_(parent), singleLine_(singleLine), readOnly_(readOnly) {
    edit->installEventFilter(this);
}

bool IsAcceleratorOf(const QWidget* top, const QKeySequence& keys) {
    for (const QShortcut* shortcut : top->findChildren<QShortcut*>(AcceleratorObjectName, Qt::FindDirectChildrenOnly))
        if (shortcut->key() == keys) return true;
    return false;
}

bool ParentKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // A key the edit would take for itself (Ctrl+E moves to the end of
        // the line on X11) that is an accelerator of the window goes to the
        // accelerator; Ctrl+Z only while the edit has nothing of the
        // user's to take back.
        auto* key = static_cast<QKeyEvent*>(event);
        const auto* edit = qobject_cast<const QWidget*>(watched);
        if (edit == nullptr || !IsAcceleratorOf(edit->window(), QKeySequence(key->keyCombination()))) return false;
        const auto* line = qobject_cast<const QLineEdit*>(watched);
        const auto* text = qobject_cast<const QPlainTextEdit*>(watched);
        const bool canUndo = (line != nullptr && line->isUndoAvailable()) ||
                             (text != nullptr && text->document()->isUndoAvailable());
        if (key->matches(QKeySequence::Undo) && canUndo) return false;
        event->ignore();
        return true;
    }
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    switch (key->key()) {
        case Qt::Key_Escape:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: break;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (singleLine_) break;
            return false;
        case Qt::Key_Home:
        case Qt::Key_End:
            if (readOnly_) break;
            return false;
        default: return false;
    }
    SendMessage(parent_, WM_KEYDOWN, VirtualKeyOf(key->key()), MakeLong(1, 0));
    return true;
}

bool DoubleClickGuard::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::MouseButtonPress) {
        // A press passed on to the parents keeps its time: the first widget
        // to see it is the one under the mouse.
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->timestamp() != pressTime_ || pressed_ == nullptr) {
            pressed_ = widget;
            pressTime_ = press->timestamp();
        }
        return false;
    }
    if (event->type() != QEvent::MouseButtonDblClick) return false;
    QWidget* first = pressed_;
    bool same = first != nullptr && (first == widget || first->isAncestorOf(widget) || widget->isAncestorOf(first));
    return !same;
}

// --- FrameWidget --------------------------------------------------------------

FrameWidget::FrameWidget(WindowHandle window, QWidget* parent, bool border, bool verticalScrollBar)
    : QWidget(parent), window_(window), border_(border) {
    client_ = new SurfaceWidget(window, this);
    if (verticalScrollBar) {
        scrollBar_ = new QScrollBar(Qt::Vertical, this);
        scrollBar_->installEventFilter(this);
    }
    if (parent == nullptr) {
        setFocusProxy(client_);
        client_->setFocusPolicy(Qt::StrongFocus);
    }
}

void FrameWidget::SetMenuBar(QMenuBar* menuBar) {
    menuBar_ = menuBar;
    if (menuBar_ != nullptr) {
        menuBar_->setParent(this);
        menuBar_->show();
    }
    LayOut();
}

void FrameWidget::LayOut() {
    int edge = border_ ? 1 : 0;
    int top = edge;
    if (menuBar_ != nullptr) {
        int menuHeight = menuBar_->heightForWidth(width());
        if (menuHeight <= 0) menuHeight = menuBar_->sizeHint().height();
        menuBar_->setGeometry(0, 0, width(), menuHeight);
        top += menuHeight;
    }
    int barWidth = scrollBar_ != nullptr ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    int clientWidth = std::max(0, width() - 2 * edge - barWidth);
    int clientHeight = std::max(0, height() - top - edge);
    if (scrollBar_ != nullptr) scrollBar_->setGeometry(edge + clientWidth, top, barWidth, clientHeight);
    client_->setGeometry(edge, top, clientWidth, clientHeight);
}

QSize FrameWidget::FrameSizeFor(QSize clientSize) const {
    int edge = border_ ? 1 : 0;
    int menuHeight = menuBar_ != nullptr ? menuBar_->sizeHint().height() : 0;
    int barWidth = scrollBar_ != nullptr ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    return {clientSize.width() + 2 * edge + barWidth, clientSize.height() + 2 * edge + menuHeight};
}

void FrameWidget::closeEvent(QCloseEvent* event) {
    // The window procedure decides; the default one destroys the window.
    event->ignore();
    SendMessage(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void FrameWidget::paintEvent(QPaintEvent*) {
    if (!border_) return;
    QPainter painter(this);
    DrawBorderInside(*this, painter, Qt::black);
}

void FrameWidget::resizeEvent(QResizeEvent*) { LayOut(); }

bool FrameWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != scrollBar_ || event->type() != QEvent::Wheel) return QWidget::eventFilter(watched, event);
    SendWheel(window_, *client_, *static_cast<QWheelEvent*>(event));
    return true;
}

// --- OwnerDrawButton ----------------------------------------------------------

OwnerDrawButton::OwnerDrawButton(WindowHandle window, QWidget* parent) : QAbstractButton(parent), window_(window) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    // Pressing and releasing change the picture: the parent draws it anew
    // at once, so that a released button shows up before its command runs.
    connect(this, &QAbstractButton::pressed, this, [this] { Redraw(); });
    connect(this, &QAbstractButton::released, this, [this] { Redraw(); });
}

void OwnerDrawButton::Redraw() {
    WindowRecord* record = FindWindowRecord(window_);
    if (record == nullptr) return;
    InvalidateRegion(*record, LogicalRect(record->surface), false);
    if (!isVisible()) return;
    PaintWindow(window_);
    repaint();
}

void OwnerDrawButton::mouseMoveEvent(QMouseEvent* event) {
    // Dragging out of a held button lets it up (and back in, down again)
    // without a press or release.
    bool wasDown = isDown();
    QAbstractButton::mouseMoveEvent(event);
    if (isDown() != wasDown) Redraw();
}

void OwnerDrawButton::paintEvent(QPaintEvent* event) { PaintSurface(*this, window_, *event); }

void OwnerDrawButton::resizeEvent(QResizeEvent*) { ClientResized(window_); }

void OwnerDrawButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        if (WindowRecord* record = FindWindowRecord(window_)) InvalidateRegion(*record, LogicalRect(record->surface), false);
    }
    QAbstractButton::changeEvent(event);
}

// --- BorderedLineEdit ---------------------------------------------------------

BorderedLineEdit::BorderedLineEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    setFrame(false);
    setTextMargins(2, 1, 2, 1);
}

void DrawBorderInside(QWidget& widget, QPainter& painter, const QColor& color) {
    const double ratio = widget.devicePixelRatioF();
    const QPointF origin = QPointF(widget.mapTo(widget.window(), QPoint(0, 0))) * ratio;
    const double left = (std::ceil(origin.x()) - origin.x()) / ratio;
    const double top = (std::ceil(origin.y()) - origin.y()) / ratio;
    const double right = (std::floor(origin.x() + widget.width() * ratio) - 1 - origin.x()) / ratio;
    const double bottom = (std::floor(origin.y() + widget.height() * ratio) - 1 - origin.y()) / ratio;
    const double pixel = 1 / ratio;
    painter.fillRect(QRectF(left, top, right + pixel - left, pixel), color);
    painter.fillRect(QRectF(left, bottom, right + pixel - left, pixel), color);
    painter.fillRect(QRectF(left, top, pixel, bottom + pixel - top), color);
    painter.fillRect(QRectF(right, top, pixel, bottom + pixel - top), color);
}

void BorderedLineEdit::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    DrawBorderInside(*this, painter, palette().color(hasFocus() ? QPalette::Highlight : QPalette::WindowText));
}

BorderedTextEdit::BorderedTextEdit(QWidget* parent) : QPlainTextEdit(parent) {
    // The frame's one pixel of room; the line in it is drawn below.
    setFrameShape(QFrame::Box);
    setLineWidth(1);
}

bool BorderedTextEdit::event(QEvent* event) {
    if (event->type() != QEvent::Paint) return QPlainTextEdit::event(event);
    QPainter painter(this);
    DrawBorderInside(*this, painter, palette().color(QPalette::WindowText));
    return true;
}

// --- DialogWidget -------------------------------------------------------------

namespace {

// A modal frame as Windows draws it: a dark outer line and a band of the
// face colour; a plain border is one dark line.
constexpr int ModalFramePixels = 4;

int DrawnFrameOf(unsigned style) {
    if ((style & WS_CAPTION) == WS_CAPTION) return 0;  // the window system's frame
    if ((style & (DS_MODALFRAME | WS_DLGFRAME)) != 0) return ModalFramePixels;
    return (style & WS_BORDER) != 0 ? 1 : 0;
}

}  // namespace

Qt::WindowFlags DialogWindowFlags(unsigned style) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    if ((style & WS_CAPTION) != WS_CAPTION) return flags | Qt::FramelessWindowHint;
    flags |= Qt::WindowTitleHint;
    if ((style & WS_SYSMENU) != 0) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    return flags;
}

DialogWidget::DialogWidget(WindowHandle dialog, QWidget* parent, unsigned style)
    : QDialog(parent, DialogWindowFlags(style)), dialog_(dialog), frame_(DrawnFrameOf(style)) {
    client_ = new QWidget(this);
    client_->move(frame_, frame_);
}

void DialogWidget::SetClientSize(QSize clientSize) {
    client_->resize(clientSize);
    const QSize frames(2 * frame_, 2 * frame_);
    QScreen* shownOn = screen();
    // What the window system's caption bar and borders take.
    constexpr int WindowSystemFrame = 40;
    const int room = shownOn != nullptr ? shownOn->availableGeometry().height() - WindowSystemFrame - frames.height()
                                        : clientSize.height();
    if (clientSize.height() <= room) {
        setFixedSize(clientSize + frames);
        return;
    }
    // Taller than the screen (a large font at a large scale): the client
    // area scrolls up and down in what the screen has, so that every
    // control can be reached (Tab scrolls to the control it goes to).
    if (scroll_ == nullptr) {
        scroll_ = new QScrollArea(this);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setWidget(client_);
        scroll_->move(frame_, frame_);
    }
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const QSize view(clientSize.width() + bar, room);
    scroll_->resize(view);
    setFixedSize(view + frames);
}

QWidget* DialogWidget::Shown() const { return scroll_ != nullptr ? static_cast<QWidget*>(scroll_) : client_; }

void DialogWidget::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    if (frame_ == 0) return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(0, 0, width() - 1, height() - 1);
    if (frame_ < ModalFramePixels) return;
    // A band of the face colour, then an inner line, around the client area.
    const QRect inner = Shown()->geometry().adjusted(-1, -1, 0, 0);
    const QRegion band = QRegion(rect().adjusted(1, 1, -1, -1)) - QRegion(inner.adjusted(0, 0, 1, 1));
    for (const QRect& part : band) painter.fillRect(part, palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(inner);
}

void DialogWidget::reject() { SendMessage(dialog_, WM_COMMAND, IDCANCEL, 0); }

void DialogWidget::keyPressEvent(QKeyEvent* event) {
    bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        QWidget* focus = focusWidget();
        if (qobject_cast<QPlainTextEdit*>(focus) == nullptr) {
            // A push button with the focus is the default one; otherwise
            // Enter is the confirming command 1.
            int command = IDOK;
            if (qobject_cast<QPushButton*>(focus) != nullptr) {
                if (WindowHandle button = HandleOfWidget(focus)) command = GetDlgCtrlID(button);
            }
            SendMessage(dialog_, WM_COMMAND, static_cast<WordParam>(command), 0);
            return;
        }
    }
    if (event->key() == Qt::Key_Escape) {
        SendMessage(dialog_, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    // The up and down keys that the control with the focus leaves unused
    // go to the dialog procedure, which may use them.
    const bool vertical = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down ||
                          event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
    if (vertical && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        SendMessage(dialog_, WM_KEYDOWN, VirtualKeyOf(event->key()),
                    static_cast<LongParam>(HandleOfWidget(focusWidget()).value)) != 0) {
        return;
    }
    QWidget::keyPressEvent(event);
}

void DialogWidget::closeEvent(QCloseEvent* event) {
    event->ignore();
    SendMessage(dialog_, WM_COMMAND, IDCANCEL, 0);
}

}  // namespace karuno::platform::detail
