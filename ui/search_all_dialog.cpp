// The whole-comment dialog "SEARCHALL" (command 212): one pattern, folded
// only with あいまい検索, else stripped of blanks, and fuzzyFlag.
#include "ui/search_all_dialog.h"

#include <string_view>

#include "resources/condition_layouts.h"
#include "resources/program_resources.h"
#include "ui/condition_dialog.h"
#include "ui/dialogs.h"

namespace karuno::ui {

using namespace platform;

void FillSearchAllSlots(WindowHandle dialog, SearchConditions& conditions) {
    char text[EntryBufferSize];
    const int length = GetDlgItemText(dialog, resources::PatternBoxId, text, EntryBufferSize);
    SetWholeTextPattern(conditions, std::string_view(text, static_cast<std::size_t>(length)),
                        IsDlgButtonChecked(dialog, resources::FuzzyBoxId) == BST_CHECKED);
}

bool SearchAllDlgProc(Application& app, WindowHandle dialog, unsigned message, WordParam wordParam, LongParam) {
    return AnswerSearchDialog(dialog, message, wordParam, [&] { FillSearchAllSlots(dialog, app.engine.conditions); });
}

int RunSearchAllDialog(Application& app) {
    return DialogBox(resources::SearchAllDialogName, app.windows.main,
                     [&app](WindowHandle dialog, unsigned message, WordParam wordParam, LongParam longParam) {
                         return SearchAllDlgProc(app, dialog, message, wordParam, longParam);
                     });
}

}  // namespace karuno::ui
