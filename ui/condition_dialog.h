#pragma once
// The condition dialog of the current category (CmdSearch). Every
// opening shows empty boxes; what the search dialogs share (the first box
// with the focus, the recall of the last condition) is in search_dialog.h.

#include "platform/platform.h"
#include "search/search_conditions.h"
#include "ui/application.h"
#include "ui/search_dialog.h"

namespace karuno::ui {

// The search dialogs read a text box with up to 99 bytes; the slot then
// keeps at most 79 of them.
inline constexpr int EntryBufferSize = 100;

// Clears all 16 slots, then writes each box of category's dialog, folded,
// into its slot: a text box's text, a genre group's ticked words (at most
// five, in box order, the stored words rather than the captions).
void FillConditionSlots(platform::WindowHandle dialog, int category, SearchConditions& conditions);

// Runs the condition dialog of the current category: 1 when 検索 filled the
// slots, 0 when cancelled.
int RunConditionDialog(Application& app);
bool ConditionDlgProc(SearchDialogUse& use, platform::WindowHandle dialog, unsigned message,
                      platform::WordParam wordParam, platform::LongParam longParam);

}  // namespace karuno::ui
