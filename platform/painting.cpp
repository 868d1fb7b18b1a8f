// Painting: invalid regions, WM_PAINT and WM_DRAWITEM, surfaces, scrolling
// the contents and the vertical scroll bar.

#include "platform/window.h"

#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "platform/internal/geometry.h"
#include "platform/internal/qt_text.h"
#include "platform/internal/state.h"
#include "platform/internal/widgets.h"

namespace karuno::platform {
namespace detail {
namespace {

// The user's actions on a window's scroll bar, as WM_VSCROLL requests. The
// thumb goes back to where the program keeps it, except while dragged.
void OnScrollAction(WindowHandle window, int action) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || !record->scrollBar) return;
    QScrollBar* bar = record->scrollBar;
    unsigned code = 0;
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
        case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
        case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
        case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
        case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
        case QAbstractSlider::SliderMove:
            // A drag step leaves the thumb under the mouse and sends no SB_ENDSCROLL, because the
            // drag is still going on; OnThumbReleased sends the final position and the end.
            SendMessage(window, WM_VSCROLL, SB_THUMBTRACK, MakeLong(static_cast<unsigned>(bar->sliderPosition()), 0));
            return;
        default: return;
    }
    SendMessage(window, WM_VSCROLL, code, 0);
    SendMessage(window, WM_VSCROLL, SB_ENDSCROLL, 0);
    // The window procedure may have destroyed the window, so the record is looked up again. Qt
    // emits actionTriggered after it has moved the slider position but before that reaches the
    // value, so putting scrollPos back here decides where the thumb lands: a program that ignored
    // the request sees it stay put.
    if ((record = FindWindowRecord(window)) != nullptr && record->scrollBar) {
        record->scrollBar->setSliderPosition(record->scrollPos);
    }
}

// Ends a drag with the final position, then SB_ENDSCROLL. The thumb then goes to scrollPos, so it
// snaps back if the program did not accept the position with SetScrollPos.
void OnThumbReleased(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || !record->scrollBar) return;
    auto position = static_cast<unsigned>(record->scrollBar->sliderPosition());
    SendMessage(window, WM_VSCROLL, SB_THUMBPOSITION, MakeLong(position, 0));
    SendMessage(window, WM_VSCROLL, SB_ENDSCROLL, 0);
    if ((record = FindWindowRecord(window)) != nullptr && record->scrollBar) {
        // With signals blocked, the correction is not reported as a change of value.
        QSignalBlocker blocker(record->scrollBar.data());
        record->scrollBar->setValue(record->scrollPos);
    }
}

// Carries the record's range and position over to the Qt bar. The record is the authority; the bar
// only shows it.
void ApplyScrollBar(WindowRecord& record) {
    if (!record.scrollBar) return;
    QScrollBar* bar = record.scrollBar;
    QSignalBlocker blocker(bar);
    bool usable = record.scrollMax > record.scrollMin;
    bar->setEnabled(usable);
    // A reversed range shrinks to its minimum: 10 to 3 becomes 10 to 10, and the bar is disabled
    // because there is nowhere to scroll.
    bar->setRange(record.scrollMin, std::max(record.scrollMin, record.scrollMax));
    // During a drag the thumb follows the mouse, not the program; OnThumbReleased brings the two
    // together afterwards.
    if (!bar->isSliderDown()) bar->setValue(record.scrollPos);
}

}  // namespace

// For a window that paints, the surface is the measure, not the widget, so after a resize the old
// size holds until FitSurface has run.
QRect ClientRectOf(const WindowRecord& record) {
    if (record.Paints()) return LogicalRect(record.surface);
    if (record.client) return record.client->rect();
    return {};
}

// The first visible window, in creation order, that waits for a paint.
WindowHandle NextWindowToPaint() {
    for (const auto& [value, record] : CurrentState().windows) {
        // A hidden window is passed over but keeps its invalid region, so it gets its paint once
        // it is visible.
        if (!record->Paints() || record->invalid.isEmpty()) continue;
        if (record->widget && record->widget->isVisible()) return record->handle;
    }
    return {};
}

// Marks the window and its descendants for a full repaint with erasing. A window that does not
// paint is itself skipped, but its children are still visited.
void InvalidatePaintedTree(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) return;
    if (record->Paints()) InvalidateRegion(*record, ClientRectOf(*record), true);
    for (WindowHandle child : record->children) InvalidatePaintedTree(child);
}

// Starts the bar disabled with an empty range, until SetScrollRange gives it one. The callbacks
// capture the handle and not the record, so a call that comes after the window has gone finds no
// record and does nothing.
void ConnectScrollBar(WindowRecord& record) {
    if (!record.scrollBar) return;
    WindowHandle handle = record.handle;
    record.scrollBar->setEnabled(false);
    record.scrollBar->setRange(0, 0);
    record.scrollBar->setPageStep(1);
    QObject::connect(record.scrollBar.data(), &QAbstractSlider::actionTriggered, record.scrollBar.data(),
                     [handle](int action) { OnScrollAction(handle, action); });
    QObject::connect(record.scrollBar.data(), &QAbstractSlider::sliderReleased, record.scrollBar.data(),
                     [handle] { OnThumbReleased(handle); });
}

// Adds to what waits for a paint, cut to the client area; a region wholly outside it changes
// nothing. The erase flag is sticky: once one call asked for erasing, a later call without it does
// not take that back.
void InvalidateRegion(WindowRecord& record, const QRegion& region, bool erase) {
    QRegion inside = region.intersected(ClientRectOf(record));
    if (inside.isEmpty()) return;
    record.invalid += inside;
    if (erase) record.eraseInvalid = true;
    WakeUp();
}

void FitSurface(WindowRecord& record) {
    QWidget* shown = record.kind == WindowKind::Painted ? record.client.data() : record.widget.data();
    if (shown == nullptr) return;
    QSize size = shown->size();
    qreal ratio = shown->devicePixelRatioF();
    // The ratio counts as well as the size: on a screen with another scale the same logical size
    // needs a different number of pixels.
    if (size == LogicalSize(record.surface) && ratio == record.surface.devicePixelRatio()) return;
    // The image is allocated in device pixels: 200 by 100 at a ratio of 1.5 makes 300 by 150. An
    // empty size gives a null image, which is stored without being filled.
    QImage surface(size * ratio, QImage::Format_RGB32);
    if (!surface.isNull()) {
        surface.setDevicePixelRatio(ratio);
        Color background = record.kind == WindowKind::OwnerDrawButton ? GetSysColor(COLOR_BTNFACE)
                                                                      : GetSysColor(COLOR_WINDOW);
        // The window's own brush goes before the system colour, unless it is hollow and so has no
        // colour to fill with.
        if (BrushRecord* brush = FindBrush(record.background); brush != nullptr && !brush->hollow) {
            background = brush->color;
        }
        surface.fill(ToQColor(background));
        // The old contents stay at the top left, so a window that grows shows plain background
        // only in the new strips until it is painted.
        if (!record.surface.isNull()) {
            QPainter painter(&surface);
            painter.drawImage(QPointF(0, 0), record.surface);
        }
    }
    record.surface = std::move(surface);
    // Parts of the invalid region beyond the new size are dropped, as nothing could be painted
    // there.
    record.invalid &= QRegion(QRect(QPoint(0, 0), size));
}

// Reports the surface's logical size, width first and then height. Owner-drawn buttons have a
// surface too but get no WM_SIZE.
void SendSize(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || record->kind != WindowKind::Painted) return;
    QSize size = LogicalSize(record->surface);
    SendMessage(window, WM_SIZE, 0, MakeLong(static_cast<unsigned>(size.width()), static_cast<unsigned>(size.height())));
}

void ClientResized(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || record->moving || !record->Paints()) return;
    QWidget* shown = record->kind == WindowKind::Painted ? record->client.data() : record->widget.data();
    // Without this test a repeated notice of the same size would cause a full repaint and another
    // WM_SIZE.
    if (shown == nullptr || (shown->size() == LogicalSize(record->surface) &&
                             shown->devicePixelRatioF() == record->surface.devicePixelRatio())) {
        return;
    }
    // The order matters: the invalidation and WM_SIZE both take their size from the surface, so it
    // must be fitted first. SendSize comes last because the procedure may destroy the window, and
    // the record is not touched after it.
    FitSurface(*record);
    InvalidateRegion(*record, ClientRectOf(*record), true);
    SendSize(window);
}

// Paints in one of two ways: a painted window gets WM_PAINT through its own procedure, while for
// an owner-drawn button the parent gets WM_DRAWITEM with a device context made for that one
// message.
void PaintWindow(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || record->invalid.isEmpty()) return;
    if (record->kind == WindowKind::Painted) {
        // The flag must be set again while WM_PAINT is handled. If it is not, the region is
        // cleared below; otherwise NextWindowToPaint would keep choosing this window.
        record->paintBegun = false;
        CallProcedure(*record, WM_PAINT, 0, 0);
        if ((record = FindWindowRecord(window)) != nullptr && !record->paintBegun) {
            // A procedure that ignores WM_PAINT still leaves the window valid.
            record->invalid = QRegion();
            record->eraseInvalid = false;
        }
        return;
    }
    if (record->kind != WindowKind::OwnerDrawButton) return;
    auto* button = static_cast<QAbstractButton*>(record->widget.data());
    if (button == nullptr) return;
    if (record->eraseInvalid) record->surface.fill(ToQColor(GetSysColor(COLOR_BTNFACE)));
    // Cleared before the parent draws, so an invalidation made while it handles WM_DRAWITEM is
    // kept and leads to another paint.
    record->invalid = QRegion();
    record->eraseInvalid = false;
    State& state = CurrentState();
    DeviceContext dc{state.NewHandle()};
    DeviceContextRecord context;
    context.window = window;
    context.font = state.systemFont;
    context.textColor = GetSysColor(COLOR_BTNTEXT);
    context.backColor = GetSysColor(COLOR_BTNFACE);
    state.contexts.emplace(dc.value, context);
    DrawItem item;
    item.controlType = ODT_BUTTON;
    item.controlId = static_cast<unsigned>(record->id);
    item.itemAction = ODA_DRAWENTIRE;
    if (button->isDown()) item.itemState |= ODS_SELECTED;
    if (!button->isEnabled()) item.itemState |= ODS_DISABLED;
    if (button->hasFocus()) item.itemState |= ODS_FOCUS;
    item.item = window;
    item.dc = dc;
    item.itemRect = FromQRect(LogicalRect(record->surface));
    // The parent gets the address of a local variable, so the item is valid only during this call.
    // The context is removed right after it, and its handle must not be kept either.
    SendMessage(record->parent, WM_DRAWITEM, static_cast<WordParam>(record->id), reinterpret_cast<LongParam>(&item));
    state.contexts.erase(dc.value);
    if ((record = FindWindowRecord(window)) != nullptr && record->widget) record->widget->update();
}

}  // namespace detail

using namespace detail;

// A null rectangle means the whole client area. A window that does not paint keeps no invalid
// region here; its widget is simply told to update.
bool InvalidateRect(WindowHandle window, const Rect* rect, bool erase) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) return false;
    if (!record->Paints()) {
        if (record->widget) record->widget->update();
        return true;
    }
    QRegion region = rect != nullptr ? QRegion(ToQRect(*rect)) : QRegion(ClientRectOf(*record));
    InvalidateRegion(*record, region, erase);
    return true;
}

bool ValidateRect(WindowHandle window, const Rect* rect) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) return false;
    if (rect == nullptr) {
        record->invalid = QRegion();
    } else {
        record->invalid -= QRegion(ToQRect(*rect));
    }
    // The wish to erase lasts as long as some part is still invalid, and goes with the last of it.
    if (record->invalid.isEmpty()) record->eraseInvalid = false;
    return true;
}

// Gives the bounding box, which can include valid parts: strips at rows 0 to 10 and 90 to 100 are
// reported as rows 0 to 100.
Rect GetUpdateRect(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) return {};
    return FromQRect(record->invalid.boundingRect());
}

bool UpdateWindow(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) return false;
    // Having nothing to paint, or being hidden, counts as success; false is kept for an unknown
    // window.
    if (!record->Paints() || record->invalid.isEmpty() || !record->widget || !record->widget->isVisible()) return true;
    PaintWindow(window);
    // Show it now too: the caller may keep the event loop waiting a while.
    if ((record = FindWindowRecord(window)) != nullptr) {
        QWidget* shown = record->kind == WindowKind::Painted ? record->client.data() : record->widget.data();
        if (shown != nullptr) shown->repaint();
    }
    return true;
}

bool ScrollWindow(WindowHandle window, int dx, int dy, const Rect* scroll, const Rect* clip) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || !record->Paints() || record->surface.isNull()) return false;
    QRect client = ClientRectOf(*record);
    QRect source = scroll != nullptr ? ToQRect(*scroll).intersected(client) : client;
    QRect bounds = clip != nullptr ? ToQRect(*clip).intersected(client) : client;
    // Source and target usually overlap, so the pixels are read from a copy; drawing the surface
    // onto itself could read rows already overwritten.
    QImage before = record->surface.copy();
    {
        QPainter painter(&record->surface);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setClipRect(bounds);
        painter.drawImage(QPointF(source.topLeft() + QPoint(dx, dy)), before, DeviceRect(before, source));
    }
    // What moved away is uncovered; what lay invalid moves with the contents.
    QRegion moved = QRegion(source.translated(dx, dy)).intersected(bounds);
    // In a client area 100 high scrolled by dy = -16, the contents land on rows 0 to 84, and rows
    // 84 to 100 are uncovered and become invalid with erasing.
    QRegion uncovered = QRegion(source).intersected(bounds).subtracted(moved);
    QRegion carried = record->invalid.intersected(source).translated(dx, dy).intersected(bounds);
    // The old invalid area stays invalid too: with dy = -16, unpainted rows 40 to 50 add rows 24
    // to 34. Otherwise stale pixels that were moved would pass as painted.
    record->invalid += carried;
    InvalidateRegion(*record, uncovered, true);
    if (record->client) record->client->update();
    return true;
}

bool SetScrollRange(WindowHandle window, int bar, int minimum, int maximum, bool) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || bar != SB_VERT || !record->scrollBar) return false;
    record->scrollMin = minimum;
    record->scrollMax = maximum;
    // The position is pulled into the new range: 50 becomes 30 when the range is 0 to 30. The
    // inner max keeps the upper bound from falling below the lower one, which std::clamp requires.
    record->scrollPos = std::clamp(record->scrollPos, minimum, std::max(minimum, maximum));
    ApplyScrollBar(*record);
    return true;
}

// Gives the position before the change. Failure gives 0, which can also be a real position, so
// callers cannot tell the two apart.
int SetScrollPos(WindowHandle window, int bar, int position, bool) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || bar != SB_VERT || !record->scrollBar) return 0;
    int previous = record->scrollPos;
    record->scrollPos = std::clamp(position, record->scrollMin, std::max(record->scrollMin, record->scrollMax));
    ApplyScrollBar(*record);
    return previous;
}

// Reads the program's position, not the thumb's; during a drag they differ until the program calls
// SetScrollPos.
int GetScrollPos(WindowHandle window, int bar) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || bar != SB_VERT) return 0;
    return record->scrollPos;
}

}  // namespace karuno::platform
