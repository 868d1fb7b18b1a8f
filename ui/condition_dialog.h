#pragma once
// The condition dialog of the current category (command 204). It handles
// only the commands 1 (検索) and 2 (中止); everything else, the dialog's
// initialisation included, is the layer's, so every opening shows empty
// boxes.

#include <functional>

#include "platform/platform.h"
#include "search/search_conditions.h"
#include "ui/application.h"

namespace karuno::ui {

// The search dialogs read a text box with up to 99 bytes; the slot then
// keeps at most 79 of them.
inline constexpr int EntryBufferSize = 100;

// Clears all 16 slots, then writes each box of category's dialog, folded,
// into its slot: a text box's text, a genre group's ticked words (at most
// five, in box order, the stored words rather than the captions).
void FillConditionSlots(platform::WindowHandle dialog, int category, SearchConditions& conditions);
// The two commands a search dialog handles: 1 (検索) runs `fill` and ends
// the dialog with 1, 2 (中止, also Esc) ends it with 0 and changes nothing.
// Every other message is left to the layer.
bool AnswerSearchDialog(platform::WindowHandle dialog, unsigned message, platform::WordParam wordParam,
                        const std::function<void()>& fill);
bool ConditionDlgProc(Application& app, platform::WindowHandle dialog, unsigned message,
                      platform::WordParam wordParam, platform::LongParam longParam);

}  // namespace karuno::ui
