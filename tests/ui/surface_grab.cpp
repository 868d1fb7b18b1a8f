/*
 * Reads the program's painted windows back as images and drives its buttons and keys with Qt
 * events. Positions given in the main window's client coordinates are first shifted into the
 * top-level widget, which is the one rendered and searched for buttons. Events go out with
 * sendEvent, so their handlers have run by the time the helper returns.
 */
#include "tests/ui/surface_grab.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "platform/inspect.h"

namespace karuno::testing {

using namespace platform;

namespace {

// The main window's client area lies at the bottom right of its top-level
// widget, below the menu bar.
QPoint MainClientOrigin(QWidget* top, WindowHandle main) {
    // What the client area leaves over is the offset: an 800 by 620 widget around an 800 by 600
    // client area gives (0, 20).
    const Rect client = GetClientRect(main);
    return {top->width() - client.Width(), top->height() - client.Height()};
}

}  // namespace

QWidget* TopLevelWidget(const char* title) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowTitle() == QString::fromUtf8(title)) return widget;
    return nullptr;
}

QImage GrabClientArea(QWidget* top, WindowHandle main, WindowHandle window) {
    const QImage whole = top->grab().toImage();
    QPoint origin = MainClientOrigin(top, main);
    const Rect client = GetClientRect(window);
    if (window != main) {
        // A child's border is as wide on every side; its scroll bar is at the right.
        const Rect outer = GetWindowRect(window);
        // Taken from the heights, since a scroll bar at the right narrows only the client's width:
        // 104 outside and 100 inside give 2.
        const int border = (outer.Height() - client.Height()) / 2;
        origin += QPoint(outer.left + border, outer.top + border);
    }
    // The grab is in device pixels: at ratio 2 a 300 by 200 area at (0, 20) is cut as 600 by 400
    // at (0, 40).
    const qreal scale = whole.devicePixelRatio();
    return whole.copy(QRect(origin * scale, QSize(client.Width(), client.Height()) * scale));
}

QAbstractButton* ButtonAt(QWidget* top, WindowHandle main, const Rect& rect) {
    const QPoint origin = MainClientOrigin(top, main);
    const QRect wanted(origin + QPoint(rect.left, rect.top), QSize(rect.Width(), rect.Height()));
    for (QAbstractButton* button : top->findChildren<QAbstractButton*>()) {
        if (!button->isVisible()) continue;
        const QRect placed(button->mapTo(top, QPoint(0, 0)), button->size());
        // Position and size must both match exactly; one pixel off and the result is null.
        if (placed == wanted) return button;
    }
    return nullptr;
}

bool SameColour(QRgb pixel, Color color) {
    return static_cast<unsigned>(qRed(pixel)) == RedOf(color) &&
           static_cast<unsigned>(qGreen(pixel)) == GreenOf(color) &&
           static_cast<unsigned>(qBlue(pixel)) == BlueOf(color);
}

void PressButton(QAbstractButton* button) {
    const QPointF inside(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, inside, button->mapToGlobal(inside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &press);
}

void ReleaseButton(QAbstractButton* button) {
    const QPointF inside(10, 10);
    // The buttons still held are none, as Qt reports a release. It needs an earlier PressButton,
    // since a button that is not down does not click.
    QMouseEvent release(QEvent::MouseButtonRelease, inside, button->mapToGlobal(inside), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &release);
}

bool ClickDialogButton(WindowHandle dialog, int id) {
    auto* button = qobject_cast<QAbstractButton*>(WidgetOf(GetDlgItem(dialog, id)));
    if (button == nullptr) return false;
    // A disabled button ignores click(), yet the result is still true.
    button->click();
    return true;
}

void PressKey(WindowHandle window, int qtKey) {
    QWidget* widget = WidgetOf(window);
    if (widget == nullptr) return;
    QWidget* target = widget->window()->focusWidget();
    if (target == nullptr) target = widget;
    // The events carry no text, so they suit command keys, not typing characters into an edit.
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

}  // namespace karuno::testing
