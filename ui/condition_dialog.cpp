// The condition dialogs "EIGA" .. "ZATU" (CmdSearch): on 検索 every text
// box and every genre group of the current category is written, folded,
// into the slot of the record line it constrains.
#include "ui/condition_dialog.h"

#include <vector>

#include "resources/condition_layouts.h"
#include "resources/program_resources.h"
#include "search/condition_fields.h"

namespace karuno::ui {

using namespace platform;

namespace {

// What a text box holds, or which boxes of a group are ticked.
std::string TextOfBox(WindowHandle dialog, int id) {
    char text[EntryBufferSize];
    GetDlgItemText(dialog, id, text, EntryBufferSize);
    return text;
}

std::vector<bool> TickedBoxes(WindowHandle dialog, int firstId, const CategoryField& field) {
    std::vector<bool> ticked;
    for (std::size_t i = 0; i < field.words.size(); ++i)
        ticked.push_back(IsDlgButtonChecked(dialog, firstId + static_cast<int>(i)) == BST_CHECKED);
    return ticked;
}

}  // namespace

void FillConditionSlots(WindowHandle dialog, int category, SearchConditions& conditions) {
    conditions.Clear();
    for (const CategoryField& field : CategoryFields(category)) {
        const resources::SlotLayout* layout = resources::SlotLayoutFor(category, field.slot);
        if (layout == nullptr) continue;
        const bool textBox = field.control == FieldControl::TextBox;
        const std::string text = textBox ? TextOfBox(dialog, layout->controlId) : std::string();
        const std::vector<bool> ticked = textBox ? std::vector<bool>() : TickedBoxes(dialog, layout->controlId, field);
        conditions.SetSlot(field.slot, FieldSlotText(field, text, ticked).c_str());
    }
}

bool ConditionDlgProc(SearchDialogUse& use, WindowHandle dialog, unsigned message, WordParam wordParam,
                      LongParam longParam) {
    return AnswerSearchDialog(dialog, message, wordParam, longParam, use);
}

int RunConditionDialog(Application& app) {
    const int category = app.engine.curCategory;
    SearchDialogUse use{resources::ConditionDialog(category), app.lastConditions[static_cast<std::size_t>(category)],
                        [&app, category](WindowHandle dialog) {
                            FillConditionSlots(dialog, category, app.engine.conditions);
                        }};
    return DialogBox(Categories[category].prefix, app.windows.main,
                     [&use](WindowHandle dialog, unsigned message, WordParam wordParam, LongParam longParam) {
                         return ConditionDlgProc(use, dialog, message, wordParam, longParam);
                     });
}

}  // namespace karuno::ui
