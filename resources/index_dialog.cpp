// The dialog "INDEX": one automatic check box per indexable field of every
// category, each category's boxes inside a group box named after it. Which
// box stands for which field comes from the index selection; this file
// only places the boxes.
#include "indexing/index_selection.h"
#include "platform/messages.h"
#include "resources/program_resources.h"

namespace karuno::resources {

namespace {

// Where one category's boxes stand: its group box, and the first box. The
// boxes follow in rows of five, 30 units apart, rows 12 units apart.
struct IndexGroupLayout {
    const char* caption;  // the category's name ("映画")
    int x;
    int y;
    int width;
    int height;
    int firstBoxX;
    int firstBoxY;
};

constexpr int BoxesPerRow = 5;
constexpr int BoxWidth = 30;
constexpr int BoxHeight = 12;
constexpr int GroupBoxId = -1;  // never addressed

constexpr IndexGroupLayout Groups[CategoryTotal] = {
    {"\x89" "f\x89\xE6", 6, 2, 162, 48, 12, 10},       // 映画
    {"\x89\xB9\x8Ay", 6, 52, 162, 24, 12, 60},         // 音楽
    {"\x8F\x91\x90\xD0", 6, 78, 162, 36, 12, 86},      // 書籍
    {"\x92T\x96K", 173, 2, 162, 36, 180, 10},          // 探訪
    {"\x97\xBF\x97\x9D", 174, 40, 162, 24, 180, 48},   // 料理
    {"\x8EG\x8Aw", 174, 66, 162, 24, 180, 74},         // 雑学
};

}  // namespace

platform::DialogTemplate IndexDialog() {
    using namespace platform;
    DialogTemplate dialog;
    dialog.caption = "\x83" "C\x83\x93\x83" "f\x83" "b\x83N\x83X\x90\xDD\x92\xE8";  // インデックス設定
    dialog.x = 3;
    dialog.y = 15;
    dialog.width = 343;
    dialog.height = 121;
    // A visible modal pop-up with a caption and a system menu.
    dialog.style = DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU;

    const auto boxes = IndexBoxes();
    std::size_t next = 0;
    for (int category = 0; category < CategoryTotal; ++category) {
        const IndexGroupLayout& group = Groups[category];
        dialog.controls.push_back(
            {"BUTTON", group.caption, GroupBoxId, group.x, group.y, group.width, group.height, BS_GROUPBOX});
        for (int place = 0; next < boxes.size() && boxes[next].category == category; ++next, ++place) {
            const int x = group.firstBoxX + BoxWidth * (place % BoxesPerRow);
            const int y = group.firstBoxY + BoxHeight * (place / BoxesPerRow);
            dialog.controls.push_back({"BUTTON", boxes[next].caption, boxes[next].id, x, y, BoxWidth, BoxHeight,
                                       BS_AUTOCHECKBOX | WS_TABSTOP});
        }
    }
    dialog.controls.push_back({"BUTTON", "OK", IDOK, 216, 98, 54, 18, BS_PUSHBUTTON | WS_TABSTOP});
    dialog.controls.push_back(
        {"BUTTON", "\xB7\xAC\xDD\xBE\xD9", IDCANCEL, 276, 98, 54, 18, BS_PUSHBUTTON | WS_TABSTOP});  // ｷｬﾝｾﾙ
    return dialog;
}

}  // namespace karuno::resources
