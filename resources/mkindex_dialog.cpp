// The dialog "MKINDEX": the index builder's progress, with a stop button.
#include "platform/messages.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"

namespace karuno::resources {

platform::DialogTemplate MkIndexDialog() {
    using namespace platform;
    DialogTemplate dialog;
    dialog.caption = "\x83" "C\x83\x93\x83" "f\x83" "b\x83N\x83X\x8D\xEC\x90\xAC\x92\x86";  // インデックス作成中
    dialog.x = 12;
    dialog.y = 13;
    dialog.width = 168;
    dialog.height = 50;
    // A visible pop-up with a caption; no system menu, no modal frame.
    dialog.style = WS_POPUP | WS_VISIBLE | WS_CAPTION;
    dialog.controls = {
        {"STATIC", "", ProgressTextId, 12, 10, 144, 12, SS_CENTER},
        {"BUTTON", "\x92\x86\x8E~", StopButtonId, 60, 30, 48, 14, BS_PUSHBUTTON | WS_TABSTOP},  // 中止
    };
    return dialog;
}

}  // namespace karuno::resources
