/*
 * Carries out the engine's requests for messages, repainting and the wait cursor on the program's
 * windows, and works out from the metrics how many whole rows the list shows.
 */
#include "ui/application.h"

namespace karuno::ui {

using namespace platform;

MessageAnswer Application::ShowMessageBox(std::string_view text, std::string_view caption, MessageIcon icon,
                                          MessageButtons buttons, MessageOwner owner) {
    const unsigned flags = (buttons == MessageButtons::YesNo ? MB_YESNO : MB_OK) |
                           (icon == MessageIcon::Question ? MB_ICONQUESTION : MB_ICONEXCLAMATION);
    // The builder's dialog owns the message only while it exists; otherwise the main window does.
    const WindowHandle ownerWindow =
        owner == MessageOwner::Progress && windows.builderDialog ? windows.builderDialog : windows.main;
    const int answer = MessageBox(ownerWindow, text, caption, flags);
    // A box with only OK has one outcome. In the other kind, whatever is not Yes counts as No.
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

int ListHeight(const Metrics& m) { return m.clientHeight - (m.topBand + 4) - 2 * m.lineHeight; }

// Gives 0 while the line height is still unset, avoiding a division by zero; 530 pixels at 16 a
// line give 33.
int RowsIn(const Metrics& m, int height) { return m.lineHeight > 0 ? height / m.lineHeight : 0; }

int Application::VisibleRows() const { return RowsIn(metrics, metrics.listHeight); }

void Application::FullRepaint() { RepaintMainWindow(true); }

}  // namespace karuno::ui
