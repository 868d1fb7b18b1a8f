#pragma once
// The whole-comment dialog "SEARCHALL" (CmdSearchAll). Like the condition
// dialogs every opening shows an empty box (see search_dialog.h).

#include "platform/platform.h"
#include "search/search_conditions.h"
#include "ui/application.h"
#include "ui/search_dialog.h"

namespace karuno::ui {

// Clears all 16 slots, then writes box 101 into slot 0, folded when
// "あいまい検索" is ticked and only stripped of blanks otherwise, with
// fuzzyFlag (the first byte of slot 1) 1 or 0.
void FillSearchAllSlots(platform::WindowHandle dialog, SearchConditions& conditions);

// Runs "SEARCHALL": 1 when 検索 filled the slots, 0 when cancelled.
int RunSearchAllDialog(Application& app);
bool SearchAllDlgProc(SearchDialogUse& use, platform::WindowHandle dialog, unsigned message,
                      platform::WordParam wordParam, platform::LongParam longParam);

}  // namespace karuno::ui
