#pragma once
// The mark that a category's index files may no longer match its data
// files: the hidden file ".EIGAIDX.stale" in the collection folder, which
// no scan or lookup takes for a collection file. It holds a token, new
// each time the mark is set.
//
//   set      by a writer about to replace one of the category's data files
//            (krn pack --append), under the writer lock, before it does;
//            by an index build that fails
//   cleared  by a refresh that rebuilt every index file of the category,
//            under the writer lock, only when the token is the one it
//            found when it began (a mark set meanwhile stays)
//
// While it is set, every index file of the category is stale: the searches
// read the data files and the program offers the refresh. A writer killed
// between the mark and the new data file leaves the mark, never an index
// file that looks current.

#include <string>

namespace karuno {

std::string IndexStaleMarkPath(const std::string& dataDir, int category);

// Sets the mark (a new token), synced; false when it cannot be made.
bool SetIndexStaleMark(const std::string& dataDir, int category);

// The mark's token, "" when there is no mark (or it cannot be read).
std::string IndexStaleMarkToken(const std::string& dataDir, int category);

// Whether the mark is set: present, or there and unreadable.
bool IndexStaleMarkSet(const std::string& dataDir, int category);

// Removes the mark when its token is still `token`; under the writer lock.
void ClearIndexStaleMark(const std::string& dataDir, int category, const std::string& token);

}  // namespace karuno
