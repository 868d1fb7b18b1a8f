// The whole-comment dialog "SEARCHALL" (CmdSearchAll): one pattern, folded
// only with あいまい検索, else stripped of blanks, and fuzzyFlag.
#include "ui/search_all_dialog.h"

#include <string_view>

#include "resources/condition_layouts.h"
#include "resources/program_resources.h"
#include "ui/condition_dialog.h"

namespace karuno::ui {

using namespace platform;

void FillSearchAllSlots(WindowHandle dialog, SearchConditions& conditions) {
    char text[EntryBufferSize];
    // The returned length bounds the view, so the terminator stays out of the pattern; an empty
    // box gives length 0 and an empty pattern.
    const int length = GetDlgItemText(dialog, resources::PatternBoxId, text, EntryBufferSize);
    SetWholeTextPattern(conditions, std::string_view(text, static_cast<std::size_t>(length)),
                        IsDlgButtonChecked(dialog, resources::FuzzyBoxId) == BST_CHECKED);
}

bool SearchAllDlgProc(SearchDialogUse& use, WindowHandle dialog, unsigned message, WordParam wordParam,
                      LongParam longParam) {
    return AnswerSearchDialog(dialog, message, wordParam, longParam, use);
}

int RunSearchAllDialog(Application& app) {
    const auto category = static_cast<std::size_t>(app.engine.curCategory);
    // The entry for the open category is held by reference, so what a confirmed dialog held
    // outlasts this call and stays apart from the other categories' entries.
    SearchDialogUse use{resources::SearchAllDialog(), app.lastSearchAll[category],
                        [&app](WindowHandle dialog) { FillSearchAllSlots(dialog, app.engine.conditions); }};
    // The procedure captures use, a local, by reference; that holds because DialogBox is modal and
    // returns after the dialog has ended.
    return DialogBox(resources::SearchAllDialogName, app.windows.main,
                     [&use](WindowHandle dialog, unsigned message, WordParam wordParam, LongParam longParam) {
                         return SearchAllDlgProc(use, dialog, message, wordParam, longParam);
                     });
}

}  // namespace karuno::ui
