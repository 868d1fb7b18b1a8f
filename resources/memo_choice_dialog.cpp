// The dialog "メモの衝突": one record's two memos, the memo file's and a
// sync tool's conflict copy's, side by side for the user to choose from.
// The record and the memos are filled in when it opens.
#include "platform/messages.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"

namespace karuno::resources {

platform::DialogTemplate MemoChoiceDialog() {
    using namespace platform;
    constexpr int NoId = -1;
    DialogTemplate dialog;
    dialog.caption = "\x83\x81\x83\x82\x82\xCC\x8F\xD5\x93\xCB";  // メモの衝突
    dialog.x = 20;
    dialog.y = 20;
    dialog.width = 300;
    dialog.height = 84;
    dialog.style = DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
    dialog.controls = {
        {"STATIC", "", MemoChoiceRecordId, 8, 6, 284, 8, SS_LEFT},
        {"STATIC", "\x83\x81\x83\x82\x83t\x83@\x83" "C\x83\x8B:", NoId, 8, 20, 52, 8, SS_LEFT},  // メモファイル:
        {"STATIC", "", MemoChoiceOursId, 62, 20, 232, 8, SS_LEFT},
        {"STATIC", "\x8F\xD5\x93\xCB\x83R\x83s\x81[:", NoId, 8, 32, 52, 8, SS_LEFT},  // 衝突コピー:
        {"STATIC", "", MemoChoiceTheirsId, 62, 32, 232, 8, SS_LEFT},
        // メモファイルのまま
        {"BUTTON", "\x83\x81\x83\x82\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x82\xDC\x82\xDC", MemoChoiceKeepId, 8, 56, 96,
         18, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP},
        {"BUTTON", "\x83R\x83s\x81[\x82\xCC\x83\x81\x83\x82", MemoChoiceTakeId, 110, 56, 96, 18,  // コピーのメモ
         BS_PUSHBUTTON | WS_TABSTOP},
        {"BUTTON", "\x82\xA0\x82\xC6\x82\xC5", IDCANCEL, 238, 56, 54, 18, BS_PUSHBUTTON | WS_TABSTOP},  // あとで
    };
    return dialog;
}

}  // namespace karuno::resources
