#pragma once
// What the index builder saw of a category's data files when it built all
// of its index files, kept in the user's cache
// ($XDG_CACHE_HOME/karuno/index-records/<folder key>/<PREFIX>.rec, never
// in the collection folder), so that data files changed without a change
// of the record count (replaced, swapped, edited) are noticed.
//
// The record holds the stamp (size, times, inode, device: SourceStamp) of
// every index file built and of every data file read. It applies only
// while every index file of the category has the stamp recorded: index
// files built elsewhere, or a collection copied to another folder or
// machine (other inodes, another folder key), find no record that applies
// and are judged by their count lines and line counts alone, never
// reported as changed. Where it applies, a data file added, removed or
// with another stamp makes the index files untrusted. A data file changed
// within the timestamp granularity of the build's start (racily clean)
// is recorded with a checksum of its bytes, which decides when its stamp
// still matches.
//
// A missing, damaged or unreadable record is ignored: it only ever makes
// the checks stricter, never the index files trusted.

#include <cstdint>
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

// The data files of `category` in the listing, with their stamps.
std::vector<DataFileSeen> SeeDataFiles(const Collection& collection, int category);

// Writes the record of `category` after a pass that built every one of its
// index files: `before` as SeeDataFiles gave it at the pass's start,
// `startNs` the ClockNowNs taken before it. Nothing is written (and an old
// record is removed) when a data file changed during the pass.
void WriteIndexRecord(const Collection& collection, int category, const std::vector<DataFileSeen>& before,
                      std::int64_t startNs);
// Removes the record of `category` (a pass that left some index file as it was).
void RemoveIndexRecord(const Collection& collection, int category);

enum class RecordVerdict {
    DoesNotApply,  // no record, or the index files are not the ones recorded
    Holds,         // the index files and the data files are as recorded
    DataChanged,   // the index files are, a data file is not
};
struct RecordCheck {
    RecordVerdict verdict = RecordVerdict::DoesNotApply;
    std::string file;  // for DataChanged: the data file added, removed or changed
};
RecordCheck CheckIndexRecord(const Collection& collection, int category);

}  // namespace karuno
