#pragma once
// Where the collection lives and what every collection file is called.
//
// The collection is one directory (collection.dataDir). Names are
// built in upper case; on a case-sensitive file system a file whose name
// differs only in case (eiga0003.krn) is the same file, so every lookup goes
// through FindCollectionFile. Files the program creates get the upper-case
// name.

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collection/categories.h"

namespace karuno {

// The directory of the running program's full Linux path, with a trailing
// '/'.
std::string DataDirFromProgramPath(std::string_view programPath);

std::string DataFilePath(const std::string& dataDir, int category, int fileNumber);   // EIGA0007.KRN
std::string MemoFilePath(const std::string& dataDir, int category);                   // EIGAMEMO.KRN
std::string IndexFilePath(const std::string& dataDir, int category, int fieldNumber); // EIGAIDX7.KRN

// The rule of every lookup of a collection file, by the readers and the
// writers alike: of the spellings on disk of a name (regular files, or
// links to one, whose names equal it but for ASCII case), `name` itself
// when it is among them, else the byte-wise smallest, so that the choice
// does not depend on the order of the folder; nothing when there are none.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);
std::optional<std::string> ChosenSpelling(std::string_view name, const std::vector<std::string>& spellings);

// The path on disk of the file that the name part of `path` means in the
// directory part of `path` (ChosenSpelling), looked up afresh: one stat for
// the exact name, a listing of the folder otherwise; nothing when there is
// none.
std::optional<std::string> FindCollectionFile(const std::string& path);

// The collection directory as read once: the process reads it at start-up
// (ScanCollection) and every command asks it after data, memo and index
// files instead of listing the directory again. Find answers as
// FindCollectionFile would have answered when the directory was read; a
// name it does not hold is asked of the file system by its exact spelling
// (one stat, no listing), so that a file another program has made since
// is still found. A pass that makes and deletes files tells it of them.
// Reading it from several threads at once is safe; a change or a re-read
// is not: a search on a worker thread takes a copy of its own.
class CollectionListing {
public:
    CollectionListing() = default;
    explicit CollectionListing(const std::string& dataDir);
    std::optional<std::string> Find(const std::string& path) const;
    void Added(const std::string& path);
    void Removed(const std::string& path);
    // Calls `visit` with the upper-case name of every regular file (or link
    // to one), each name once whatever the spellings on disk.
    template <typename Visit>
    void ForEachRegularFile(Visit visit) const {
        for (const auto& [name, spellings] : regularFiles_) visit(std::string_view(name));
    }
    // The names that start with a dot (never collection files), as read.
    const std::vector<std::string>& HiddenNames() const { return hidden_; }
    // errno of a listing that failed (then it holds what was read before),
    // 0 when the folder was read whole.
    int Error() const { return error_; }

private:
    std::string dataDir_;
    // The regular files (and links to one) by their upper-case names: the
    // spellings on disk.
    std::map<std::string, std::vector<std::string>, std::less<>> regularFiles_;
    std::vector<std::string> hidden_;
    int error_ = 0;
};

// The collection's directory, its size (fixed at start-up) and its listing.
struct Collection {
    std::string dataDir;  // ends with '/'
    std::array<std::uint16_t, CategoryTotal> categoryCounts{};  // 100 per data file found: the slots
    // The slots that hold a record, and which are empty, read from each data
    // file's offset table after the scan (CountRecords, collection/empty_slots.h).
    std::array<std::uint16_t, CategoryTotal> recordCounts{};
    std::array<std::array<std::bitset<SlotsPerFile>, FilesPerCategory>, CategoryTotal> emptySlots{};
    std::uint16_t maxRecords = 100;  // larger of 100 and the largest count
    CollectionListing listing;  // read by ScanCollection
};

// Where to open the file named by `path` for reading: its spelling in the
// collection's listing when it has one, else `path` itself (the upper-case
// name), which then does not open.
std::string SpellingInListing(const Collection& collection, const std::string& path);

// Existence test of a data file: present as a regular file in the
// collection's listing, never opened.
bool DataFileExists(const Collection& collection, int category, int fileNumber);

// Reads the collection's listing afresh, for a command of a process that
// lives through many (the program's); the counts stay as they were.
void RereadListing(Collection& collection);

// Reads the listing, counts the data files of every category (100 records
// per file, by name alone) and sets maxRecords. The empty slots and the
// record counts are CountRecords' (collection/empty_slots.h). Names that differ only in case count once; a
// count stops at 65500 rather than wrap round in 16 bits.
void ScanCollection(Collection& collection);

}  // namespace karuno
