#pragma once
// What the window shows read again from the collection folder, in place:
// after a change of data or memo files, by this window's own writers or by
// anything else (krn, a sync tool). The title buttons' counts, the list
// filled again by what filled it (whole category, search, find box, in the
// order the user chose), the same record selected and scrolled to the same
// row where it is still in the list, the record shown and its memo.
// A memo being typed is never replaced: the box keeps the user's text.

#include "ui/application.h"

namespace karuno::ui {

// Reads the folder, the counts and the open category's memo file again and
// shows what changed. In record mode a record no longer in the list gives
// way to the list (its memo being typed stored first).
void RefreshInPlace(Application& app);

// The title screen's line naming the conflict copies that syncing tools
// left in the folder (collection/sync_conflicts.h), made afresh.
void NoteConflictCopies(Application& app);

}  // namespace karuno::ui
