#pragma once
// Index files: one field of every record of a category, folded, one line per
// record, after a first line holding the record count they were built for.
//
//   line 1            "%d\r\n", the category's record count at build time
//   line i + 2        folded field line of the record with ordinal i, CR LF

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "collection/collection_files.h"
#include "collection/data_file.h"

namespace karuno {

// True when CheckIndexTrust finds any doubt: an index file of `category`
// was built for another record count than the category has now, the
// category's index files are marked stale (collection/index_stale_mark.h),
// no record of their build vouches for them (collection/index_record.h),
// its data files changed since the build, or an index file is damaged.
bool IndexIsStale(const Collection& collection, int category);

// Why a category's index files cannot stand in for its data files, checked
// in this order: an index file whose count line cannot be read, or that was
// built for another record count; the stale mark; data files changed since
// the index files were built (collection/index_record.h); an index file
// whose lines are not its count line's number (cut short, or lengthened);
// no record of the build that vouches for the index files.
// Without a record that holds, the index files are never trusted: the
// doubt is then a damage the line counts show, or the missing evidence (no
// record, or index files other than the recorded ones).
enum class IndexDoubt { None, Unreadable, OtherCount, Marked, DataFilesChanged, LinesDiffer, NoRecord, NotRecorded };
struct IndexTrust {
    IndexDoubt doubt = IndexDoubt::None;
    std::string file;  // the index or data file concerned
};
IndexTrust CheckIndexTrust(const Collection& collection, int category);
// The doubt for a person, in English: "COOKIDX2.KRN holds 3 lines for 300
// records".
std::string DescribeIndexDoubt(const IndexTrust& trust);

// The largest index file of `count` records: the count line and a line of
// at most ExtractedLineMax bytes and CR LF for each record.
constexpr std::int64_t IndexFileBytesMax(int count) {
    return 16 + static_cast<std::int64_t>(count) * (ExtractedLineMax + 2);
}

// Whether the index file of field number `fieldNumber` can stand in for the
// data files: Current when it exists, its count line can be read and holds
// the category's record count.
enum class IndexFileState { Missing, Current, Stale, Unreadable };
IndexFileState CheckIndexFile(const Collection& collection, int category, int fieldNumber);

// Reads an index file in step with the record sequence. Lines missing at the
// end of a damaged file read as empty lines, never as a repeat of the last.
// Only LF ends a line, and a CR just before it is dropped, as a text stream
// delivers CR LF as LF; every other byte, 0x1A among them, is a byte of its
// line. The file is read in pieces of 64 KB, and a line that lies in one
// piece is handed out where it stands, found with one memchr.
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
    // The next record line with its LF, at most maxBytes bytes (at most
    // MaxLineBytes), valid until the next call; up to a NUL byte, as a
    // zero-terminated copy would hold it. A longer line is cut and the rest
    // of it skipped, so that each call reads exactly one line.
    std::string_view NextRecordLine(std::size_t maxBytes) {
        // The usual case inline: the line stands whole in the piece read,
        // ends in CR LF, holds no NUL and is not cut.
        char* line = buffer_ ? buffer_.get() + position_ : nullptr;
        const auto* lineFeed =
            line ? static_cast<const char*>(std::memchr(line, '\n', filled_ - position_)) : nullptr;
        if (lineFeed != nullptr && lineFeed > line && lineFeed[-1] == '\r' && !pieceHasNul_ &&
            static_cast<std::size_t>(lineFeed - line) <= std::min(maxBytes, MaxLineBytes)) {
            const auto length = static_cast<std::size_t>(lineFeed - line);
            position_ += length + 1;
            line[length - 1] = '\n';  // CR LF as LF, in the buffer: its bytes are read once
            return {line, length};
        }
        return NextRecordLineRead(maxBytes);
    }
    // The same line copied into dest (maxBytes + 1 bytes of room),
    // NUL-terminated.
    void ReadRecordLine(char* dest, int maxBytes);
    // A read failed (not the end of the file): what was read is not the file.
    bool Failed() const { return failed_; }

    static constexpr std::size_t MaxLineBytes = 1000;

private:
    std::string_view NextRecordLineRead(std::size_t maxBytes);
    // Reads on: the bytes from position_ on move to the front first.
    bool ReadMore();

    int fd_ = -1;
    std::string path_;  // for the report of a read that fails
    bool failed_ = false;
    bool atEnd_ = false;
    bool pieceHasNul_ = false;  // a zero byte stands in buffer_[0 .. filled_)
    std::unique_ptr<char[]> buffer_;  // read into, never cleared
    std::array<char, MaxLineBytes> cutLine_;  // the kept part of a line longer than asked for
    std::size_t position_ = 0;  // the next byte of buffer_ to deliver
    std::size_t filled_ = 0;    // bytes of buffer_ read from the file
    std::int32_t recordCount_ = 0;
    std::int64_t unread_ = 0;  // bytes of the file's size not read yet
};

}  // namespace karuno
