#pragma once
// The layer's rectangles to Qt's and back.

#include <QImage>
#include <QRect>

#include <cmath>

#include "platform/types.h"

namespace karuno::platform::detail {

inline QRect ToQRect(const Rect& rect) { return QRect(rect.left, rect.top, rect.Width(), rect.Height()); }

inline Rect FromQRect(const QRect& rect) {
    if (rect.isEmpty()) return {};
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

// Surfaces hold device pixels (devicePixelRatio of them to a window
// pixel), so that text is drawn at the screen's own resolution; windows
// measure them in window pixels.
inline QSize LogicalSize(const QImage& image) { return image.deviceIndependentSize().toSize(); }
inline QRect LogicalRect(const QImage& image) { return QRect(QPoint(0, 0), LogicalSize(image)); }
// The device pixels of `image` under a rectangle given in window pixels.
inline QRect DeviceRect(const QImage& image, const QRect& logical) {
    const qreal ratio = image.devicePixelRatio();
    const int left = static_cast<int>(std::floor(logical.left() * ratio));
    const int top = static_cast<int>(std::floor(logical.top() * ratio));
    const int right = static_cast<int>(std::ceil((logical.right() + 1) * ratio));
    const int bottom = static_cast<int>(std::ceil((logical.bottom() + 1) * ratio));
    return QRect(left, top, right - left, bottom - top);
}

}  // namespace karuno::platform::detail
