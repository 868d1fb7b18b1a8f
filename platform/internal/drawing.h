#pragma once
// What the GDI calls share: the target of a context and drawing on it.

#include <QPainter>

#include <functional>

#include "platform/internal/state.h"

namespace karuno::platform::detail {

// The image a context draws on: a window's surface or a bitmap.
QImage* TargetOf(const DeviceContextRecord& context);
// Runs `draw` with a painter on the context's target, clipped as the
// context is, and shows the rectangle it gives as changed; false when the
// context names nothing to draw on.
bool Draw(DeviceContext dc, const std::function<QRect(QPainter&, DeviceContextRecord&)>& draw);
// The font selected into the context (the system font if it is gone).
const FontRecord& SelectedFont(const DeviceContextRecord& context);
// Adds the stock fonts to the state.
void CreateStockFonts(State& state);

}  // namespace karuno::platform::detail
