#pragma once
// The one reader of a folder's names, for the collection's listing, the
// lookups of a file's spelling and the writers' lookups under the lock.

#include <string>
#include <vector>

namespace karuno {

// One entry of a folder as its listing gives it.
struct DirectoryEntry {
    std::string name;
    unsigned char type = 0;  // the listing's DT_ value: DT_UNKNOWN when it does not tell
};

// Reads every entry of `directory` ("" for the current folder), "." and
// ".." among them, into `entries`, which it replaces. A listing that fails
// part way with EINTR is read again from the start, at most
// InterruptedCallRetries times more (file_replacement.h). 0 when the folder
// was read whole; else the errno of the failure (ENOENT when there is no
// such folder; EIO for ENOENT part way, which a listing through readdir
// would hide as the end), `entries` holding what was read before it.
// Nothing is
// noted: the caller knows what a failure means to it.
int ReadDirectory(const std::string& directory, std::vector<DirectoryEntry>& entries);

}  // namespace karuno
