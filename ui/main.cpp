// The program "karuno": a reader for the review notes in its own folder.
#include <QApplication>

#include "platform/platform.h"
#include "ui/win_main.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    karuno::platform::WindowSystem windowSystem;
    return karuno::ui::WinMain(karuno::platform::SW_SHOWNORMAL);
}
