// Accelerators as window-wide Qt shortcuts on the top-level widget.

#include "platform/accelerators.h"

#include <QKeySequence>
#include <QShortcut>

#include "platform/internal/state.h"
#include "platform/internal/widgets.h"
#include "platform/messages.h"
#include "platform/window.h"

namespace karuno::platform {
namespace detail {
namespace {

// Qt's key for a virtual key; 0 when there is none.
int QtKeyOf(unsigned key) {
    // Both sides number these keys in sequence, so the offset carries over: 'C' gives Key_A + 2.
    if (key >= 'A' && key <= 'Z') return Qt::Key_A + static_cast<int>(key - 'A');
    if (key >= '0' && key <= '9') return Qt::Key_0 + static_cast<int>(key - '0');
    // The upper bound is exclusive: F1 to F12 are mapped, and later function keys end at 0.
    if (key >= VK_F1 && key < VK_F1 + 12) return Qt::Key_F1 + static_cast<int>(key - VK_F1);
    switch (key) {
        case VK_BACK: return Qt::Key_Backspace;
        case VK_RETURN: return Qt::Key_Return;
        case VK_ESCAPE: return Qt::Key_Escape;
        case VK_SPACE: return Qt::Key_Space;
        case VK_PRIOR: return Qt::Key_PageUp;
        case VK_NEXT: return Qt::Key_PageDown;
        case VK_END: return Qt::Key_End;
        case VK_HOME: return Qt::Key_Home;
        case VK_LEFT: return Qt::Key_Left;
        case VK_UP: return Qt::Key_Up;
        case VK_RIGHT: return Qt::Key_Right;
        case VK_DOWN: return Qt::Key_Down;
        case VK_INSERT: return Qt::Key_Insert;
        case VK_DELETE: return Qt::Key_Delete;
        default: return 0;
    }
}

}  // namespace
}  // namespace detail

using namespace detail;

bool SetAccelerators(WindowHandle window, std::span<const Accelerator> accelerators) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || (record->style & WS_CHILD) != 0 || !record->widget) return false;
    QWidget* top = record->widget;
    // The old shortcuts go before new ones are made: Qt treats one key held by two enabled
    // shortcuts of a window as ambiguous and does not emit activated. The search takes direct
    // children with this object name only, so other shortcuts stay.
    for (QShortcut* old : top->findChildren<QShortcut*>(AcceleratorObjectName, Qt::FindDirectChildrenOnly))
        delete old;
    for (const Accelerator& accelerator : accelerators) {
        const int key = QtKeyOf(accelerator.key);
        // A key without a Qt counterpart is left out, and the result is still true.
        if (key == 0) continue;
        int modifiers = 0;
        if ((accelerator.modifiers & FSHIFT) != 0) modifiers |= Qt::ShiftModifier;
        if ((accelerator.modifiers & FCONTROL) != 0) modifiers |= Qt::ControlModifier;
        // FCONTROL with 'F' becomes Ctrl+F. The top-level widget owns the shortcut and deletes it
        // with itself.
        auto* shortcut = new QShortcut(QKeySequence(key | modifiers), top);
        shortcut->setObjectName(AcceleratorObjectName);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(true);
        // The command is copied for the lambda, so the caller's span need not outlive this call.
        // With the shortcut as context object, the connection ends when the shortcut is deleted.
        const int command = accelerator.command;
        QObject::connect(shortcut, &QShortcut::activated, shortcut, [window, command] {
            SendMessage(window, WM_COMMAND, static_cast<WordParam>(command), MakeLong(0, 1));
        });
    }
    return true;
}

}  // namespace karuno::platform
