#pragma once
// The window follows the collection folder. Its changes (data files
// added, replaced or removed, the memo file written, by krn, another
// program or a sync tool) come from the folder's watch
// (platform/folder_changes.h) as WM_FOLDERCHANGED, a burst of writes as
// one message; the window then shows what changed in place
// (ui/refresh_in_place.h). Where the folder cannot be watched (no inotify,
// the user's watches used up), the main window's timer compares every
// FolderPollInterval what it last saw of the folder, the open category's
// memo file and the data file of the record shown (inode, time and size)
// with the files instead. A change that comes while a command or a dialog
// of the window is under way is shown once it is done.

#include <chrono>

#include "ui/application.h"

namespace karuno::ui {

inline constexpr unsigned WM_FOLDERCHANGED = platform::WM_USER + 3;
inline constexpr unsigned FolderTimer = 0x4652;
inline constexpr std::chrono::milliseconds FolderPollInterval{400};
// A burst of writes is one refresh: shown once the folder has been quiet
// this long, and at the latest FolderLongestWait after its first change.
inline constexpr std::chrono::milliseconds FolderQuietWait{120};
inline constexpr std::chrono::milliseconds FolderLongestWait{500};

// Starts the watch of the folder (or the timer of the main window).
void StartFollowingFolder(Application& app);
// WM_FOLDERCHANGED, or WM_TIMER with FolderTimer: shows what changed.
void FollowFolder(Application& app);
// Held while the main window handles a command (or a key, or a find box's
// result): a change of the folder meanwhile is shown once the last one ends.
class CommandUnderWay {
public:
    explicit CommandUnderWay(Application& app);
    ~CommandUnderWay();
    CommandUnderWay(const CommandUnderWay&) = delete;
    CommandUnderWay& operator=(const CommandUnderWay&) = delete;

private:
    Application& app_;
};

}  // namespace karuno::ui
