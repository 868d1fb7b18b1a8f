#pragma once
// The record dialog of 記録: 新規 (CmdNewRecord, Ctrl+N) writes a new
// record of the open category into its first free slot, 修正
// (CmdEditRecord, F2 and Ctrl+E) changes the record shown or the row
// selected. A box for each field line, the genre words as check boxes,
// the year as a number box, the comment as a multi-line box; the boxes
// refuse what code page 932 cannot hold, as the memo box does. OK stores
// the record through the data-file writer; a record that cannot be
// stored (not of the record form, written meanwhile by another program, a
// write that failed) is refused with a message and the user's text stays
// in the dialog.

#include "ui/application.h"

namespace karuno::ui {

void NewRecord(Application& app);
void EditRecord(Application& app);

}  // namespace karuno::ui
