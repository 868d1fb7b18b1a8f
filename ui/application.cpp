#include "ui/application.h"

namespace karuno::ui {

using namespace platform;

MessageAnswer Application::ShowMessageBox(std::string_view text, std::string_view caption, MessageIcon icon,
                                          MessageButtons buttons, MessageOwner owner) {
    const unsigned flags = (buttons == MessageButtons::YesNo ? MB_YESNO : MB_OK) |
                           (icon == MessageIcon::Question ? MB_ICONQUESTION : MB_ICONEXCLAMATION);
    const WindowHandle ownerWindow =
        owner == MessageOwner::BuilderDialog && windows.builderDialog ? windows.builderDialog : windows.main;
    const int answer = MessageBox(ownerWindow, text, caption, flags);
    if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    return answer == IDYES ? MessageAnswer::Yes : MessageAnswer::No;
}

void Application::RepaintStatusLine() {
    const Rect statusLine{0, metrics.clientHeight - metrics.lineHeight, 30 * metrics.charWidth,
                          metrics.clientHeight};
    InvalidateRect(windows.main, &statusLine, true);
    UpdateWindow(windows.main);
}

void Application::RepaintMainWindow(bool erase) {
    InvalidateRect(windows.main, nullptr, erase);
    UpdateWindow(windows.main);
}

void Application::ShowWaitCursor() { SetCursor(LoadCursor(IDC_WAIT)); }

int Application::VisibleRows() const {
    return metrics.lineHeight > 0 ? metrics.listHeight / metrics.lineHeight : 0;
}

void Application::FullRepaint() { RepaintMainWindow(true); }

}  // namespace karuno::ui
