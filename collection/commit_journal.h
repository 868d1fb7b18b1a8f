#pragma once
// The journal of a commit of several data files at once (DataFileChange):
// a commit that is killed between its renames leaves some files new and
// some old, and the journal lets the next writer finish it, so that a
// change of many files (an import) lands whole.
//
// Before the first rename the commit writes ".PREFIX.commit" beside the
// data files (hidden: no reader takes it for a collection file), through
// the safe-write path: one line "C" (a new file, linked to its name) or
// "R" (a file replaced, renamed over it), a tab, the temporary file's name
// and a tab and the data file's name, both in the collection folder, for
// each file. The temporary files are synced before it is written. After
// the last rename it is removed.
//
// Every writer of the category's data files, under the writer lock and
// before it removes any leftover temporary file, finishes what a journal
// names: each temporary file still there is put in its place; one that is
// gone was put there before the kill. Then the journal goes.

#include <string>
#include <vector>

namespace karuno {

struct JournalEntry {
    bool creates = false;   // linked to its name (a new data file); else renamed over it
    std::string temporary;  // names in the collection folder, without the folder
    std::string target;
};

std::string CommitJournalPath(const std::string& dataDir, int category);
// False, with errno set, when it cannot be written whole.
bool WriteCommitJournal(const std::string& dataDir, int category, const std::vector<JournalEntry>& entries);
void RemoveCommitJournal(const std::string& dataDir, int category);
// Under the writer lock: finishes the commit a journal names, if any.
// How many files it put in place.
int FinishInterruptedCommit(const std::string& dataDir, int category);

}  // namespace karuno
