#pragma once
// Data files: 100 Shift-JIS records headed by an 800-byte table of offsets.
//
//   offset  size  meaning
//   0       800   offset table (OffsetTableSize): field s, OffsetFieldWidth
//                 (8) bytes at OffsetFieldStart(s), holds in ASCII decimal
//                 the 1-based position of record s's first byte
//   800     -     not interpreted, then records 0..99 back to back
//
// The offsets are read from the first HeaderReadSize (1000) bytes.
//
// A record is its field lines, comment lines and an end line beginning with
// "---", every line ended by CR LF, and is shorter than WindowSize bytes.
//
// Three readers: the open data file (single records by offset, for the list
// rows and the record view), the record window (a pass over all 100 records
// in pieces of WindowSize bytes, for the searches and the index builder) and
// ExtractLine. The open data file and the record window each have a buffer
// of their own, so that neither can disturb the other; a pass still begins
// with no data file open, as the rest of the program expects.
//
// A read that fails (not the end of the file) is noted with its file and
// reason (collection/read_failures.h); what it gave reads as empty.
//
// Damaged files never lead to a read outside a buffer: offsets that are
// negative or point past the end read as empty records, offsets out of order
// still read their records (see RecordEnd), and a record of WindowSize bytes
// or more is read as its first WindowSize bytes.

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "collection/collection_files.h"

namespace karuno {

inline constexpr int WindowSize = 50000;
inline constexpr int RecordBufferSize = 50010;
inline constexpr int OffsetFieldWidth = 8;
inline constexpr int OffsetTableSize = OffsetFieldWidth * SlotsPerFile;  // 800
inline constexpr int HeaderReadSize = 1000;
inline constexpr int ExtractedLineMax = 80;   // ExtractLine copies at most this many bytes
inline constexpr int ExtractSkipMax = 8000;   // and examines at most this many while skipping
// The offsets are eight decimal digits: no record starts past byte
// 99,999,999, and none is WindowSize bytes long or more. A larger file is
// outside the format, and no reader reads one whole.
inline constexpr std::int64_t DataFileBytesMax = 99'999'999 + WindowSize;

using SlotOffsets = std::array<std::int32_t, SlotsPerFile>;

// Where the offset table's field of `slot` (0..99) starts.
constexpr std::size_t OffsetFieldStart(int slot) { return static_cast<std::size_t>(OffsetFieldWidth * slot); }

// Reads the number at the start of `text` as the offsets and counts are read:
// leading white space skipped, an optional sign, decimal digits up to the
// first other byte; no number gives 0. Wraps like 32-bit arithmetic.
std::int32_t ReadDecimal(std::span<const char> text);

// SlotOffsets from an offset table (number in field s minus 1). Each field
// is read within its own 8 bytes, so a blank field gives -1; bytes past the
// end of `header` read as blanks.
void ReadSlotOffsets(std::span<const char> header, SlotOffsets& offsets);

// Sets to -1 (an empty record) every offset that is negative or does not
// lie before the end of a file of `fileSize` bytes. The offsets kept need
// not ascend: a damaged table may name the records in any order.
void MarkDamagedOffsets(SlotOffsets& offsets, std::int64_t fileSize);

// Where record `slot` ends: at the next higher offset of the table, or at the
// end of the file when none is higher, so that every record kept is read
// whatever the order of the table (on an intact file, the offset of the next
// slot). For an empty record, its own offset.
std::int64_t RecordEnd(const SlotOffsets& offsets, int slot, std::int64_t fileSize);
// RecordEnd of every slot at once, from one sorted copy of the table: a
// pass over a data file finds them without comparing every pair of slots.
std::array<std::int64_t, SlotsPerFile> RecordEnds(const SlotOffsets& offsets, std::int64_t fileSize);

// A read-only text channel on a data or index file: every CR byte is dropped
// and 0x1A ends the file (only the record view reads so; index files hold
// whatever bytes their fields hold, so their reader takes 0x1A as a byte).
// It can be positioned at any byte offset.
enum class ControlZ { EndsTheFile, IsAByte };

class TextChannel {
public:
    TextChannel() = default;
    explicit TextChannel(ControlZ controlZ) : controlZ_(controlZ) {}
    ~TextChannel();
    TextChannel(const TextChannel&) = delete;
    TextChannel& operator=(const TextChannel&) = delete;

    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }
    void Seek(std::int64_t offset);
    // Reads up to and including the next LF, at most maxBytes bytes, into
    // dest (maxBytes + 1 bytes of room) and NUL-terminates it. Returns the
    // number of bytes stored; 0 at the end of the file.
    int ReadLine(char* dest, int maxBytes);
    bool AtEnd() const { return atEnd_; }
    // A read failed (not the end of the file): what was read is not the file.
    bool Failed() const { return failed_; }

private:
    bool Refill();

    ControlZ controlZ_ = ControlZ::EndsTheFile;
    std::string path_;  // for the report of a read that fails
    std::FILE* file_ = nullptr;
    bool failed_ = false;
    bool atEnd_ = false;
    // Bytes read ahead from the file: buffer_[0 .. filled_) are the file's
    // bytes from bufferStart_ on, and position_ is the next one to deliver.
    std::vector<char> buffer_;
    std::int64_t bufferStart_ = 0;
    std::size_t filled_ = 0;
    std::size_t position_ = 0;
};

// The open data file: one data file of one category at a time, kept open.
struct OpenDataFileState {
    int openFile = 0;        // file number + 1; 0 when none is open
    int openCategory = -1;   // the category it was opened for
    TextChannel dataStream;  // text channel
    std::FILE* dataHandle = nullptr;  // binary channel
    std::string path;  // of the file open, for the report of a read that fails
    std::int64_t fileSize = 0;
    SlotOffsets slotOffsets{};  // damaged offsets marked -1
    std::vector<char> buffer = std::vector<char>(RecordBufferSize, 0);
};

void OpenDataFile(OpenDataFileState& state, const Collection& collection, int category, int fileNumber);
void CloseDataFile(OpenDataFileState& state);
// Reads up to `count` bytes (at most WindowSize) of record `slot` of the open
// data file into state.buffer, NUL-terminated; returns the bytes read (0 for
// a damaged offset, a slot of NoRecord or no open file).
int ReadRecordBytes(OpenDataFileState& state, int slot, int count);
// Positions the text channel at record `slot`; false when the offset is
// damaged or no file is open.
bool SeekRecordText(OpenDataFileState& state, int slot);

// The record window: a pass over the 100 records of one data file.
struct RecordWindow {
    std::FILE* handle = nullptr;
    std::string path;  // of the file passed over, for the report of a read that fails
    int readError = 0;  // errno of the first open or read of the pass that failed; 0 for none
    std::int64_t fileSize = 0;
    SlotOffsets slotOffsets{};  // damaged offsets marked -1
    std::array<std::int64_t, SlotsPerFile> recordEnds{};  // RecordEnd of each slot
    std::int32_t windowStart = 0;
    int firstSlot = 0;
    int lastSlot = -1;
    bool endRecords = false;
    bool atEndOfFile = false;
    int bytesInWindow = 0;
    // How many bytes each read after the first takes (the first, with the
    // offset table, takes WindowSize). A pass that needs only the first
    // lines of long records sets less: a record longer is then cut to its
    // head (RecordInWindow; RecordInWindowWhole gives it whole), and the
    // rest of it is never copied.
    int readBytes = WindowSize;
    std::vector<char> buffer = std::vector<char>(RecordBufferSize, 0);
};

// Opens data file `fileNumber` of `category` and reads the first window.
// False when the file cannot be opened; then every record reads as empty.
bool BeginRecordWindow(RecordWindow& window, const Collection& collection, int category,
                       int fileNumber, bool endRecords);
// The same for the data file at `path`, as a listing of the caller's own
// found it.
bool BeginRecordWindowOf(RecordWindow& window, const std::string& path, bool endRecords);
// The text of record `slot` (asked for in ascending order 0..99, each once):
// from its first byte to the end of the data in the window's buffer, which
// is always followed by a NUL. With endRecords the record's text is
// NUL-terminated in place of its end line's LF. An empty record (damaged
// offset, no file) is an empty span whose data() points at a NUL byte. Every
// call ends with the window holding the record asked for, so a pass always
// advances, even over a record of WindowSize bytes or more.
std::span<char> RecordInWindow(RecordWindow& window, int slot);
// Record `slot` again, the one RecordInWindow gave last, read whole (up to
// WindowSize bytes) however few bytes the window reads.
std::span<char> RecordInWindowWhole(RecordWindow& window, int slot);
void EndRecordWindow(RecordWindow& window);

// A line as ExtractLine gives it: at most ExtractedLineMax bytes and the NUL.
using ExtractedLine = std::array<char, ExtractedLineMax + 1>;

// Copies line n (0-based) of `text` into dest: at most 80 bytes, ended at the
// first CR, NUL-terminated. The skip passes at most 8000 bytes; bytes past
// the end of `text` end both the skip and the copy.
void ExtractLine(std::span<char, ExtractedLineMax + 1> dest, std::span<const char> text, int n);

}  // namespace karuno
