// The dialog "並べ替え" of a category: one radio button for the list's own
// order and one per field line of the category, named as the condition
// dialog names it (the record view's label, or the ASCII key, for a line
// the dialog has no box for), a check box for the reverse order, and OK
// and ｷｬﾝｾﾙ. Its ids are the field lines, offset by SortFieldBaseId.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "collection/category_fields.h"
#include "platform/messages.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"
#include "search/condition_fields.h"

namespace karuno::resources {

namespace {

constexpr int RowHeight = 11;
constexpr int ColumnWidth = 76;
constexpr int RowsPerColumn = 8;

std::string FieldCaption(const CategoryField& field) {
    if (field.dialogLabel != nullptr) return BareFieldName(field.dialogLabel);
    if (field.recordLabel != nullptr) return BareFieldName(field.recordLabel);
    return field.asciiKey;
}

}  // namespace

platform::DialogTemplate SortDialog(int category) {
    using namespace platform;
    DialogTemplate dialog;
    dialog.caption = "\x95\xC0\x82\xD7\x91\xD6\x82\xA6";  // 並べ替え
    dialog.x = 20;
    dialog.y = 20;
    dialog.style = DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
    // 元の順 first, then the field lines, in columns of RowsPerColumn.
    std::vector<std::pair<int, std::string>> choices{{SortOriginalId, "\x8C\xB3\x82\xCC\x8F\x87"}};  // 元の順
    for (const CategoryField& field : CategoryFields(category))
        if (field.slot < Categories[category].fieldCount) choices.emplace_back(SortFieldBaseId + field.slot, FieldCaption(field));
    int place = 0;
    for (const auto& [id, caption] : choices) {
        const unsigned group = place == 0 ? WS_GROUP : 0u;
        dialog.controls.push_back({"BUTTON", caption, id, 8 + ColumnWidth * (place / RowsPerColumn),
                                   6 + RowHeight * (place % RowsPerColumn), ColumnWidth - 4, RowHeight - 1,
                                   BS_AUTORADIOBUTTON | WS_TABSTOP | group});
        ++place;
    }
    const int columns = (place + RowsPerColumn - 1) / RowsPerColumn;
    const int rows = place < RowsPerColumn ? place : RowsPerColumn;
    const int bottom = 10 + RowHeight * rows;
    dialog.width = std::max(16 + ColumnWidth * columns, 180);
    dialog.controls.push_back({"BUTTON", "\x8D\x7E\x8F\x87", SortDescendingId, 8, bottom, 60, RowHeight - 1,  // 降順
                               BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP});
    dialog.controls.push_back({"BUTTON", "OK", IDOK, dialog.width - 120, bottom + 14, 54, 18,
                               BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP});
    dialog.controls.push_back(
        {"BUTTON", "\xB7\xAC\xDD\xBE\xD9", IDCANCEL, dialog.width - 60, bottom + 14, 54, 18, BS_PUSHBUTTON | WS_TABSTOP});  // ｷｬﾝｾﾙ
    dialog.height = bottom + 38;
    return dialog;
}

}  // namespace karuno::resources
