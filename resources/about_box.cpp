// The dialog "AboutBox": the program's name, icon and version, closed by
// its one button. A popup with a modal frame and no caption bar.
#include "platform/messages.h"
#include "resources/program_resources.h"

namespace karuno::resources {

platform::DialogTemplate AboutBox() {
    using namespace platform;
    constexpr int NoId = -1;
    DialogTemplate dialog;
    dialog.x = 20;
    dialog.y = 20;
    dialog.width = 160;
    dialog.height = 80;
    dialog.style = WS_POPUP | DS_MODALFRAME;
    dialog.controls = {
        {"STATIC", "ZIVUVI", NoId, 0, 12, 160, 8, SS_CENTER},
        // The icon control is as large as the icon.
        {"STATIC", std::string(IconName), NoId, 8, 8, 0, 0, SS_ICON},
        {"STATIC", "Karuno for Windows V0.70", NoId, 6, 36, 150, 8, SS_CENTER},
        {"STATIC", "Linux \x94\xC5 (Qt 6 Widgets)", NoId, 6, 48, 150, 8, SS_CENTER},  // Linux 版 (Qt 6 Widgets)
        {"BUTTON", "\x8Am\x94" "F", IDOK, 64, 60, 32, 14, BS_PUSHBUTTON | WS_TABSTOP},  // 確認
    };
    return dialog;
}

}  // namespace karuno::resources
