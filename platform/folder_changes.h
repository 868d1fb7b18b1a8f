#pragma once
// Changes in one folder, told to a window: entries made, removed or renamed
// there, files in it written or their attributes changed, or the folder
// itself removed or moved (through inotify). A burst of changes is one
// message: it goes once the folder has been quiet for `quiet`, and at the
// latest `longest` after the burst's first change. Entries whose names
// start with a dot (lock files, the temporary files of writers that rename
// them into place afterwards) are not watched for.

#include <chrono>
#include <memory>
#include <string>

#include "platform/types.h"

namespace karuno::platform {

class FolderChanges {
public:
    // From now on until the object goes, `message` (wordParam and longParam
    // 0) is posted to `window` after each burst of changes of `folder`.
    FolderChanges(const std::string& folder, WindowHandle window, unsigned message, std::chrono::milliseconds quiet,
                  std::chrono::milliseconds longest);
    ~FolderChanges();
    FolderChanges(const FolderChanges&) = delete;
    FolderChanges& operator=(const FolderChanges&) = delete;

    // False when the folder cannot be watched (no inotify, too many
    // watches, no such folder): nothing is ever posted then.
    bool IsWatching() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace karuno::platform
