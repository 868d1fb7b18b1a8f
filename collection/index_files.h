#pragma once
// Index files: one field of every record of a category, folded, one line per
// record, after a first line holding the record count they were built for.
//
//   line 1            "%d\r\n", the category's record count at build time
//   line i + 2        folded field line of the record with ordinal i, CR LF

#include <string>

#include "collection/collection_files.h"
#include "collection/data_file.h"

namespace karuno {

// True when an index file of `category` was built for another record count
// than the category has now.
bool IndexIsStale(const Collection& collection, int category);

// Reads an index file in step with the record sequence. Lines missing at the
// end of a damaged file read as empty lines, never as a repeat of the last.
class IndexFileReader {
public:
    // Opens the file and reads and discards its count line.
    bool Open(const std::string& path);
    void Close() { channel_.Close(); }
    // The next record line, at most maxBytes bytes with its LF, into dest
    // (maxBytes + 1 bytes of room), NUL-terminated. A longer line is cut and
    // the rest of it skipped, so that each call reads exactly one line.
    void ReadRecordLine(char* dest, int maxBytes);

private:
    TextChannel channel_{ControlZ::IsAByte};
};

}  // namespace karuno
