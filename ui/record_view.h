#pragma once
// The record view: one hit as a labelled text in RecordEdit and its memo in
// MemoEdit; previous and next; copy. The memo is stored before the view
// moves away from its record.

#include "platform/platform.h"
#include "ui/application.h"

namespace karuno::ui {

// The hit list entry of 1-based hit `hit`, or nothing when `hit` is outside
// the list or marks its end.
bool HitIsRecord(const Application& app, int hit);

// CmdOpenRecord: open hit `hit` (0 means 1) in record mode.
void OpenHit(Application& app, int hit);
// The record shown and its memo read again (the list and the memo map are
// the files' now): each box changes only where its text did, and a memo
// being typed keeps the user's text.
void ShowRecordAgain(Application& app);
// CmdPrev and CmdNext in record mode.
void ShowPreviousHit(Application& app);
void ShowNextHit(Application& app);
// CmdCopy: the selection of RecordEdit to the clipboard, then no selection.
void CopySelection(Application& app);
// Stores the text of MemoEdit as the memo of the hit shown, when it was changed.
void SaveShownMemo(Application& app);
// Gives the memo box the keyboard with the caret after the memo and
// nothing selected, so that what is typed is added to the memo.
void FocusMemo(Application& app);

// Accelerator commands of record mode: F3 and Shift+F3 show the next and
// the previous place where the record matched, round from the last to the
// first.
inline constexpr int CmdNextMatch = 223;
inline constexpr int CmdPreviousMatch = 224;
void ShowNextMatch(Application& app, bool forward);

}  // namespace karuno::ui
