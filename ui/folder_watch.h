#pragma once
// The window follows the collection folder: every FolderPollInterval the
// main window's timer compares what it last saw of the folder, the memo
// file of the open category and the data file of the record shown (inode,
// time and size) with the files; when anything changed (krn, another
// program, a sync tool), the title buttons' counts, the list's rows, the
// record shown and its memo are read again, and the title screen names the
// conflict copies that syncing tools left (collection/sync_conflicts.h).
// A memo being typed is never
// overwritten: the box keeps the user's text (the other change is in the
// history), and the record is read again once the user leaves it.

#include <chrono>

#include "ui/application.h"

namespace karuno::ui {

inline constexpr unsigned FolderTimer = 0x4652;
inline constexpr std::chrono::milliseconds FolderPollInterval{400};

// Starts the timer of the main window.
void StartFollowingFolder(Application& app);
// WM_TIMER with FolderTimer: reads again what changed.
void FollowFolder(Application& app);

}  // namespace karuno::ui
