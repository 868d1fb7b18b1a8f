#pragma once
// Index files: one field of every record of a category, folded, one line per
// record, after a first line holding the record count they were built for.
//
//   line 1            "%d\r\n", the category's record count at build time
//   line i + 2        folded field line of the record with ordinal i, CR LF

#include <memory>
#include <string>

#include "collection/collection_files.h"
#include "collection/data_file.h"

namespace karuno {

// True when an index file of `category` was built for another record count
// than the category has now.
bool IndexIsStale(const Collection& collection, int category);

// Whether the index file of field number `fieldNumber` can stand in for the
// data files: Current when it exists, its count line can be read and holds
// the category's record count.
enum class IndexFileState { Missing, Current, Stale, Unreadable };
IndexFileState CheckIndexFile(const Collection& collection, int category, int fieldNumber);

// Reads an index file in step with the record sequence. Lines missing at the
// end of a damaged file read as empty lines, never as a repeat of the last.
// Every byte is a byte of its line: only LF ends a line, CR is dropped as a
// text stream drops it, and 0x1A is no end of the file. The file is read in
// large pieces and each line is found with one memchr, so that a line costs
// little more than finding its end.
class IndexFileReader {
public:
    IndexFileReader() = default;
    ~IndexFileReader() { Close(); }
    IndexFileReader(const IndexFileReader&) = delete;
    IndexFileReader& operator=(const IndexFileReader&) = delete;

    // Opens the file and reads its count line; false when it cannot be
    // opened or the count line cannot be read.
    bool Open(const std::string& path);
    void Close();
    // The number of the count line (0 when it holds none).
    std::int32_t RecordCount() const { return recordCount_; }
    // The next record line, at most maxBytes bytes with its LF, into dest
    // (maxBytes + 1 bytes of room), NUL-terminated. A longer line is cut and
    // the rest of it skipped, so that each call reads exactly one line.
    void ReadRecordLine(char* dest, int maxBytes);
    // A read failed (not the end of the file): what was read is not the file.
    bool Failed() const { return failed_; }

private:
    bool Refill();

    int fd_ = -1;
    bool failed_ = false;
    std::unique_ptr<char[]> buffer_;  // read into, never cleared
    std::size_t position_ = 0;  // the next byte of buffer_ to deliver
    std::size_t filled_ = 0;    // bytes of buffer_ read from the file
    std::int32_t recordCount_ = 0;
};

}  // namespace karuno
