#pragma once
// What the program's windows show on screen, read back through Qt for
// checks of single pixels.

#include <QImage>

#include "platform/platform.h"

class QAbstractButton;
class QWidget;

namespace karuno::testing {

// The visible top-level widget titled `title`, or null.
QWidget* TopLevelWidget(const char* title);
// The client area of `window` (the main window or one of its children) as
// the top-level widget `top` renders it.
QImage GrabClientArea(QWidget* top, platform::WindowHandle main, platform::WindowHandle window);
// The visible push button of `top` whose geometry is `rect` in the main
// window's client area.
QAbstractButton* ButtonAt(QWidget* top, platform::WindowHandle main, const platform::Rect& rect);

bool SameColour(QRgb pixel, platform::Color color);

// The left mouse button going down and up inside `button`, as Qt delivers it.
void PressButton(QAbstractButton* button);
void ReleaseButton(QAbstractButton* button);

// A click on the button (push button, check box) `id` of a dialog; false
// when the dialog has no such button.
bool ClickDialogButton(platform::WindowHandle dialog, int id);
// A key pressed and released in `window`'s top-level widget, delivered to
// the widget with the keyboard focus there (Qt::Key values).
void PressKey(platform::WindowHandle window, int qtKey);

}  // namespace karuno::testing
