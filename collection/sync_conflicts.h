#pragma once
// The conflict copies that file-syncing tools leave beside a collection
// file when two machines changed it at once. Their names:
//
//   Syncthing   NAME.sync-conflict-YYYYMMDD-HHMMSS-DEVICE.EXT
//   Dropbox     NAME (conflicted copy YYYY-MM-DD).EXT
//               NAME (USER's conflicted copy YYYY-MM-DD).EXT
//   Nextcloud   NAME (conflicted copy YYYY-MM-DD HHMMSS).EXT
//
// where NAME.EXT is the collection file (EIGAMEMO.KRN, EIGA0003.KRN, an
// index file), matched without regard to case.
//
// A memo file's copy is merged record by record: a memo only the copy
// holds is taken, two different memos of one record are both shown for
// the user to choose, and the copy is removed only once nothing of it is
// left unmerged. A data file's copy is compared record by record and
// shown; nothing of it is merged.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collection/categories.h"
#include "collection/user_interface.h"

namespace karuno {

enum class CollectionFileKind { DataFile, MemoFile, IndexFile };

struct ConflictCopy {
    std::string path;      // the copy
    std::string original;  // the collection file it is a copy of, upper case (EIGAMEMO.KRN)
    std::string tool;      // "Syncthing", "Dropbox" or "Nextcloud"
    CollectionFileKind kind = CollectionFileKind::MemoFile;
    int category = 0;
    int fileNumber = -1;  // of a data file
};

// The copy that `name` (a file name without its folder) is, or nothing.
std::optional<ConflictCopy> ParseConflictCopyName(std::string_view name);

// Every conflict copy in the collection folder, by name.
std::vector<ConflictCopy> FindConflictCopies(const std::string& dataDir);

// A record on which a copy and the collection disagree.
struct RecordDifference {
    RecordRef ref;
    std::string ours;    // the collection's (a memo, or a record's text)
    std::string theirs;  // the copy's
};

// The memos of a memo file's copy against the collection's: those only the
// copy holds (`ours` empty) and those that differ. False with `problem`
// set when either file cannot be read.
bool CompareMemoCopy(const std::string& dataDir, const ConflictCopy& copy, std::vector<RecordDifference>& onlyInCopy,
                     std::vector<RecordDifference>& different, std::string& problem);

// What becomes of a memo that the copy and the collection hold differently.
enum class MemoChoice {
    Collection,  // the collection's stays
    Copy,        // the copy's is stored
    Later,       // left undecided: the copy stays
};

// Merges a memo file's copy into the collection (the lists CompareMemoCopy
// gave): each memo only the copy holds is stored, and of the memos that
// differ those `choose` gives the copy's for. Every store goes through the
// memo writer, which tells `ui` of a failure; `stored` is told of each memo
// stored. Once nothing of the copy is left (every memo taken or chosen, no
// store failed) the copy is removed: true then; false when it stays, with
// `problem` set when its removal failed.
bool MergeMemoCopy(const std::string& dataDir, const ConflictCopy& copy, const std::vector<RecordDifference>& onlyInCopy,
                   const std::vector<RecordDifference>& different, UserInterface& ui,
                   const std::function<MemoChoice(const RecordDifference&)>& choose,
                   const std::function<void(const RecordDifference&)>& stored, std::string& problem);

// The records of a data file's copy that differ from the collection's.
bool CompareDataFileCopy(const std::string& dataDir, const ConflictCopy& copy, std::vector<RecordDifference>& different,
                         std::string& problem);

}  // namespace karuno
