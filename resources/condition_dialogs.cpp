// The condition dialogs "EIGA" .. "ZATU" and the whole-comment dialog
// "SEARCHALL": labels, captions and words from the engine's field rows,
// places from resources/condition_layouts.
#include "platform/messages.h"
#include "resources/condition_layouts.h"
#include "resources/program_resources.h"
#include "search/condition_fields.h"

namespace karuno::resources {

namespace {

using namespace platform;

// A modal pop-up with a caption and a modal frame, no system menu.
constexpr unsigned SearchDialogStyle = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
constexpr unsigned LabelStyle = SS_LEFT | WS_GROUP;
// A text box scrolls within its width, so that it takes a whole pattern
// (the dialogs limit it to 79 bytes) even where its width shows less: a
// narrow box that refused what it cannot show would change the query.
constexpr unsigned TextBoxStyle = ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr int LabelX = 8;
constexpr int LabelWidth = 24;
constexpr int LineHeight = 11;  // of labels and text boxes
constexpr int GenreBoxHeight = 10;
constexpr int StaticId = -1;

// The two push buttons at the top of every search dialog; neither is the
// default button (Enter gives 1 and Esc 2 all the same).
void AddSearchButtons(DialogTemplate& dialog) {
    dialog.controls.push_back(
        {"BUTTON", "\x8C\x9F\x8D\xF5", SearchButtonId, 8, 2, 42, 14, BS_PUSHBUTTON | WS_TABSTOP});  // 検索
    dialog.controls.push_back(
        {"BUTTON", "\x92\x86\x8E~", CancelButtonId, 58, 2, 42, 14, BS_PUSHBUTTON | WS_TABSTOP});  // 中止
}

void AddLabel(DialogTemplate& dialog, const char* text, int y) {
    dialog.controls.push_back({"STATIC", text, StaticId, LabelX, y, LabelWidth, LineHeight, LabelStyle});
}

void AddGrid(DialogTemplate& dialog, const SlotLayout& layout, const CategoryField& field) {
    const unsigned kind = field.control == FieldControl::RadioButtons ? BS_AUTORADIOBUTTON : BS_AUTOCHECKBOX;
    for (const BoxRun& run : layout.grid) {
        for (int i = 0; i < run.count; ++i) {
            const int id = run.firstId + i;
            const auto word = static_cast<std::size_t>(id - layout.controlId);
            const char* caption = word < field.words.size() ? field.words[word].caption : "";
            dialog.controls.push_back(
                {"BUTTON", caption, id, run.x + i * run.step, run.y, run.width, GenreBoxHeight, kind | WS_TABSTOP});
        }
    }
}

}  // namespace

platform::DialogTemplate ConditionDialog(int category) {
    const ConditionLayout& layout = ConditionLayoutFor(category);
    DialogTemplate dialog;
    dialog.caption = ConditionDialogCaption(category);
    dialog.width = layout.width;
    dialog.height = layout.height;
    dialog.style = SearchDialogStyle;
    AddSearchButtons(dialog);
    for (const CategoryField& field : CategoryFields(category)) {
        const SlotLayout* place = SlotLayoutFor(category, field.slot);
        if (place == nullptr) continue;
        AddLabel(dialog, field.dialogLabel, place->labelY);
        if (field.control == FieldControl::TextBox) {
            dialog.controls.push_back(
                {"EDIT", "", place->controlId, place->boxX, place->boxY, place->boxWidth, LineHeight, TextBoxStyle});
        } else {
            AddGrid(dialog, *place, field);
        }
    }
    return dialog;
}

platform::DialogTemplate SearchAllDialog() {
    DialogTemplate dialog;
    dialog.caption = "\x82\xB7\x82\xD7\x82\xC4\x82\xCC\x83R\x83\x81\x83\x93\x83g\x82\xF0\x8C\x9F\x8D\xF5";  // すべてのコメントを検索
    dialog.width = 268;
    dialog.height = 31;
    dialog.style = SearchDialogStyle;
    AddSearchButtons(dialog);
    dialog.controls.push_back({"BUTTON", "\x82\xA0\x82\xA2\x82\xDC\x82\xA2\x8C\x9F\x8D\xF5", FuzzyBoxId, 148, 2, 80, 14,
                               BS_AUTOCHECKBOX | WS_TABSTOP});  // あいまい検索
    AddLabel(dialog, "\xB7\xB0\xDC\xB0\xC4\xDE", 19);  // ｷｰﾜｰﾄﾞ
    dialog.controls.push_back({"EDIT", "", PatternBoxId, 32, 18, 232, LineHeight, TextBoxStyle});
    return dialog;
}

}  // namespace karuno::resources
