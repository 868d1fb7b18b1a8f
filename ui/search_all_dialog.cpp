// The whole-comment dialog "SEARCHALL" (command 212): one pattern, folded
// only with あいまい検索, else stripped of blanks, and fuzzyFlag.
#include "ui/search_all_dialog.h"

#include "matching/fold_text.h"
#include "matching/match_pattern.h"
#include "resources/condition_layouts.h"
#include "resources/program_resources.h"
#include "ui/condition_dialog.h"
#include "ui/dialogs.h"

namespace karuno::ui {

using namespace platform;

namespace {

constexpr int EntryBufferSize = 100;

// The pattern as the whole-text search compares it: folded like the record
// texts with fuzzy matching, otherwise only without blanks and line breaks.
void SetWholeTextPattern(SearchConditions& conditions, char* text, bool fuzzy) {
    conditions.Clear();
    if (fuzzy)
        FoldText(text, text);
    else
        StripBlanks(text, text);
    conditions.SetSlot(0, text);
    conditions.Slot(1)[0] = fuzzy ? 1 : 0;
}

}  // namespace

void FillSearchAllSlots(WindowHandle dialog, SearchConditions& conditions) {
    char text[EntryBufferSize];
    GetDlgItemText(dialog, resources::PatternBoxId, text, EntryBufferSize);
    SetWholeTextPattern(conditions, text, IsDlgButtonChecked(dialog, resources::FuzzyBoxId) == BST_CHECKED);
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
