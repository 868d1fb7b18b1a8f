// The dialog "AboutBox": the program's name, icon and version, the
// collection folder (filled in when the box opens), closed by its one
// button. A popup with a modal frame and no caption bar.
#include "platform/messages.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"

namespace karuno::resources {

platform::DialogTemplate AboutBox() {
    using namespace platform;
    constexpr int NoId = -1;
    DialogTemplate dialog;
    dialog.x = 20;
    dialog.y = 20;
    dialog.width = 160;
    dialog.height = 92;
    dialog.style = WS_POPUP | DS_MODALFRAME;
    dialog.controls = {
        {"STATIC", "ZIVUVI", NoId, 0, 12, 160, 8, SS_CENTER},
        // The icon control is as large as the icon.
        {"STATIC", std::string(IconName), NoId, 8, 8, 0, 0, SS_ICON},
        {"STATIC", "Karuno for Windows V0.70", NoId, 6, 36, 150, 8, SS_CENTER},
        {"STATIC", "Linux \x94\xC5 (Qt 6 Widgets)", NoId, 6, 48, 150, 8, SS_CENTER},  // Linux 版 (Qt 6 Widgets)
        {"STATIC", "", AboutFolderId, 4, 60, 152, 8, SS_CENTER},
        {"BUTTON", "\x8Am\x94" "F", IDOK, 64, 72, 32, 14, BS_PUSHBUTTON | WS_TABSTOP},  // 確認
    };
    return dialog;
}

}  // namespace karuno::resources
