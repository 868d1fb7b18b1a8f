#pragma once
// The evidence that a category's index files match its data files: what the
// index builder saw of them when it built the index files, kept in the
// collection folder as the hidden file ".EIGA.index-record" (a hidden name no
// scan or lookup takes for a collection file), so that everyone who reads
// the collection (another user, root, a copy of the folder) judges the
// index files by the same record.
//
//   line 1     "karuno index record 2"
//   I lines    "I NAME size mtime-ns ctime-ns inode device": an index file
//   D lines    "D NAME size mtime-ns ctime-ns inode device CHECKSUM": a data
//              file the build read; CHECKSUM is "-", or the 16 hex digits
//              of its bytes' FNV-1a hash when the file was changed within
//              the timestamp granularity of the build's start (racily
//              clean), which then decides when its stamp still matches
//
// Index files are trusted only while the record holds: every index file of
// the category has the stamp recorded and every data file is as recorded.
// No record, a damaged or unreadable one, index files built elsewhere or a
// copied folder (other inodes) give no evidence, and the searches read the
// data files. The record is written and removed under the writer lock; it
// is read bounded by RecordBytesMax, never through a link.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "collection/collection_files.h"
#include "collection/source_stamp.h"

namespace karuno {

// A data file of the category as the builder found it before it read any.
struct DataFileSeen {
    std::string name;  // the spelling in the folder
    SourceStamp stamp;
};

// The stamps of index files, by their names in the folder.
using IndexStamps = std::map<std::string, SourceStamp>;

std::string IndexRecordPath(const std::string& dataDir, int category);

// The largest record read: 14 index files and 100 data files take some 12 KB.
inline constexpr std::int64_t RecordBytesMax = 64 * 1024;

// The data files of `category` in the listing, with their stamps.
std::vector<DataFileSeen> SeeDataFiles(const Collection& collection, int category);

// Writes the record of `category` after a pass over it, under the writer
// lock: `before` as SeeDataFiles gave it at the pass's start, `startNs` the
// ClockNowNs taken before it, `vouched` the stamps of the index files the
// pass built, or found vouched for by the record when it began. Without a
// record (the old one removed) when a data file changed during the pass or
// an index file of the category is not one of `vouched`.
void WriteIndexRecord(const Collection& collection, int category, const std::vector<DataFileSeen>& before,
                      std::int64_t startNs, const IndexStamps& vouched);
// Removes the record of `category`, under the writer lock.
void RemoveIndexRecord(const Collection& collection, int category);

enum class RecordVerdict {
    NoRecord,    // no record, or one that cannot be read or is damaged
    OtherFiles,  // the index files are not the ones recorded
    Holds,       // the index files and the data files are as recorded
    DataChanged, // the index files are, a data file is not
};
struct RecordCheck {
    RecordVerdict verdict = RecordVerdict::NoRecord;
    std::string file;  // for DataChanged: the data file added, removed or changed;
                       // for OtherFiles: the index file not recorded
    IndexStamps indexFiles;  // for Holds: the index files vouched for
};
RecordCheck CheckIndexRecord(const Collection& collection, int category);

}  // namespace karuno
