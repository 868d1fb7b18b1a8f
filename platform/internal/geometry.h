#pragma once
// The layer's rectangles to Qt's and back.

#include <QRect>

#include "platform/types.h"

namespace karuno::platform::detail {

inline QRect ToQRect(const Rect& rect) { return QRect(rect.left, rect.top, rect.Width(), rect.Height()); }

inline Rect FromQRect(const QRect& rect) {
    if (rect.isEmpty()) return {};
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

}  // namespace karuno::platform::detail
