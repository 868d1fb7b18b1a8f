// The condition dialogs "EIGA" .. "ZATU" (command 204): on 検索 every text
// box and every genre group of the current category is written, folded,
// into the slot of the record line it constrains.
#include "ui/condition_dialog.h"

#include <vector>

#include "matching/fold_text.h"
#include "resources/condition_layouts.h"
#include "search/condition_fields.h"
#include "ui/dialogs.h"

namespace karuno::ui {

using namespace platform;

namespace {

void StoreTextBox(WindowHandle dialog, int id, SearchConditions& conditions, int slot) {
    char text[EntryBufferSize];
    GetDlgItemText(dialog, id, text, EntryBufferSize);
    FoldText(text, text);
    conditions.SetSlot(slot, text);
}

void StoreGenreGroup(WindowHandle dialog, int firstId, const CategoryField& field, SearchConditions& conditions) {
    std::vector<bool> ticked;
    for (std::size_t i = 0; i < field.words.size(); ++i)
        ticked.push_back(IsDlgButtonChecked(dialog, firstId + static_cast<int>(i)) == BST_CHECKED);
    conditions.SetSlot(field.slot, JoinTickedWords(field.words, ticked).c_str());
}

}  // namespace

void FillConditionSlots(WindowHandle dialog, int category, SearchConditions& conditions) {
    conditions.Clear();
    for (const CategoryField& field : CategoryFields(category)) {
        const resources::SlotLayout* layout = resources::SlotLayoutFor(category, field.slot);
        if (layout == nullptr) continue;
        if (field.control == FieldControl::TextBox)
            StoreTextBox(dialog, layout->controlId, conditions, field.slot);
        else
            StoreGenreGroup(dialog, layout->controlId, field, conditions);
    }
}

bool AnswerSearchDialog(WindowHandle dialog, unsigned message, WordParam wordParam, const std::function<void()>& fill) {
    if (message != WM_COMMAND) return false;
    switch (LowWord(wordParam)) {
    case resources::SearchButtonId:
        fill();
        EndDialog(dialog, 1);
        return true;
    case resources::CancelButtonId:
        EndDialog(dialog, 0);
        return true;
    default:
        return false;
    }
}

bool ConditionDlgProc(Application& app, WindowHandle dialog, unsigned message, WordParam wordParam, LongParam) {
    return AnswerSearchDialog(dialog, message, wordParam, [&] {
        FillConditionSlots(dialog, app.engine.view.curCategory, app.engine.conditions);
    });
}

int RunConditionDialog(Application& app) {
    return DialogBox(Categories[app.engine.view.curCategory].prefix, app.windows.main,
                     [&app](WindowHandle dialog, unsigned message, WordParam wordParam, LongParam longParam) {
                         return ConditionDlgProc(app, dialog, message, wordParam, longParam);
                     });
}

}  // namespace karuno::ui
