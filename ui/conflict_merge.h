#pragma once
// The title screen's 衝突コピーを取り込む, shown while syncing tools have
// left conflict copies in the folder (collection/sync_conflicts.h): the
// memos of each memo file's copy are merged record by record. A memo only
// the copy holds is taken; for two different memos of one record both are
// shown, and the user keeps the memo file's, takes the copy's, or leaves
// the rest of that copy for later. A copy is removed only once nothing of
// it is left; copies of data and index files are left to krn conflicts.

#include "ui/application.h"

namespace karuno::ui {

// CmdMergeConflicts.
void RunConflictMerge(Application& app);

}  // namespace karuno::ui
