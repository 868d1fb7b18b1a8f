#pragma once
// The file a writer replaces, as every writer of the collection finds,
// reads and replaces it under the writer lock (the memo store, the
// data-file writer):
//
//   FindReplacedFile   looks the name up in a listing of the folder taken
//                      under the lock. The file counts as absent only when
//                      the listing lacks it and opening it says it does not
//                      exist; any other doubt (a listing or lookup that
//                      fails, a directory or a broken link in its place)
//                      gives nothing, and the writer refuses.
//   ReadReplacedFile   reads it whole, bounded, with its owner, group and
//                      permissions; a file the user may not write is
//                      refused rather than replaced.
//   GiveOwnership      gives the new file (the FileReplacement's) the
//                      replaced file's owner, group and permissions, or for
//                      a new file, where the user may (root), the folder's
//                      owner and group.
//
// A link in the file's place is read through and replaced by a file of its
// own in the collection folder: nothing outside the folder is written.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace karuno {

struct ReplacedFile {
    std::string path;  // the name in the folder that the new file takes
    bool exists = false;
    std::vector<std::string> hiddenNames;  // the folder's dot-files, for RemoveLeftovers
};

// The owner, group and permissions of the file a writer replaces.
struct FileOwnership {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
};

std::optional<ReplacedFile> FindReplacedFile(const std::string& path);

enum class ReadOutcome { Read, CannotOpen, TooLarge };

// The whole file as it stands (empty when it is known to be absent), when
// it holds at most `maxSize` bytes.
ReadOutcome ReadReplacedFile(const ReplacedFile& file, std::int64_t maxSize, std::string& contents,
                             FileOwnership& ownership);

// False when the permissions cannot be set on `fd`.
bool GiveOwnership(int fd, const ReplacedFile& file, const FileOwnership& ownership);

}  // namespace karuno
