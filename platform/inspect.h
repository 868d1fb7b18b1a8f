#pragma once
// The Qt side of a window, for tests that drive widgets with synthesized
// input (QTest) or check the pixels a window drew.

#include <QImage>
#include <QWidget>

#include <string_view>

#include "platform/types.h"

namespace karuno::platform {

// The widget that takes the window's input: the client area of a window of
// a registered class, the control itself, the dialog. Null for a handle that
// names nothing.
QWidget* WidgetOf(WindowHandle window);
// What a window of a registered class or an owner-drawn button has drawn
// so far (its surface); null for other windows.
QImage SurfaceOf(WindowHandle window);
// The help viewer's window while it is open (else null).
QWidget* HelpViewerWindow();
// The chart window while it is open (else null).
QWidget* ChartWindow();

// Pictures registered as they are, without a file (resources.h registers
// those of files).
void RegisterBitmapResource(std::string_view name, const QImage& image);
void RegisterIconResource(std::string_view name, const QImage& image);

}  // namespace karuno::platform
