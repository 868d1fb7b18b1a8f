#include "collection/data_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "collection/file_replacement.h"
#include "collection/read_failures.h"

namespace karuno {

namespace {

constexpr char Cr = '\r';
constexpr char Lf = '\n';
constexpr int EndOfFileMark = 0x1A;
// The text channel reads the file in pieces of this size.
constexpr std::size_t TextReadAhead = 32768;

bool IsNumberBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The size of an open data file; 0, with the failure noted against
// `path` (and kept in `error` when given), when it cannot be asked.
std::int64_t SizeOfOpenFile(std::FILE* file, const std::string& path, int* error = nullptr) {
    struct stat info {};
    if (file == nullptr) return 0;
    if (RetryInterrupted([&] { return ::fstat(::fileno(file), &info); }) != 0) {
        NoteReadFailure(path, errno);
        if (error != nullptr && *error == 0) *error = errno;
        return 0;
    }
    return info.st_size;
}

// Positions `file` at `offset`, again while a signal interrupts the seek.
// A seek that fails (not a negative offset) is noted against `path`.
bool SeekTo(std::FILE* file, std::int64_t offset, const std::string& path) {
    if (offset < 0) return false;
    if (RetryInterrupted([&] { return ::fseeko(file, static_cast<off_t>(offset), SEEK_SET); }) == 0) return true;
    NoteReadFailure(path, errno);
    return false;
}

// Opens a collection file for reading, again while a signal interrupts the
// open; a failure is noted for the caller's report.
std::FILE* OpenForReading(const std::string& path, int* error = nullptr) {
    std::FILE* file = nullptr;
    for (int attempt = 0; attempt <= InterruptedCallRetries && file == nullptr; ++attempt) {
        file = std::fopen(path.c_str(), "rb");
        if (file == nullptr && errno != EINTR) break;
    }
    if (file == nullptr) {
        NoteReadFailure(path, errno);
        if (error != nullptr && *error == 0) *error = errno;
    }
    return file;
}

// Reads up to `size` bytes where the stream stands, carrying on after
// reads a signal interrupted; a failure is noted against `path`.
std::size_t ReadNoting(std::FILE* file, char* data, std::size_t size, const std::string& path,
                       int* error = nullptr) {
    std::size_t done = 0;
    for (int retries = 0; done < size;) {
        done += std::fread(data + done, 1, size - done, file);
        if (done == size || !std::ferror(file)) break;
        if (errno != EINTR || ++retries > InterruptedCallRetries) {
            NoteReadFailure(path, errno);
            if (error != nullptr && *error == 0) *error = errno;
            break;
        }
        std::clearerr(file);
    }
    return done;
}

void ReadOffsetsFromBuffer(const std::vector<char>& buffer, std::size_t bytesRead, std::int64_t fileSize,
                           SlotOffsets& offsets) {
    ReadSlotOffsets(std::span<const char>(buffer.data(), std::min<std::size_t>(bytesRead, HeaderReadSize)), offsets);
    MarkDamagedOffsets(offsets, fileSize);
}

}  // namespace

std::int32_t ReadDecimal(std::span<const char> text) {
    std::size_t i = 0;
    while (i < text.size() && IsNumberBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

void ReadSlotOffsets(std::span<const char> header, SlotOffsets& offsets) {
    for (int s = 0; s < SlotsPerFile; ++s) {
        const std::size_t field = OffsetFieldStart(s);
        // A field is read within its own 8 bytes: a blank field is no
        // record, never the number of the field after it.
        std::int32_t number =
            field < header.size()
                ? ReadDecimal(header.subspan(field).first(
                      std::min<std::size_t>(OffsetFieldWidth, header.size() - field)))
                : 0;
        offsets[s] = static_cast<std::int32_t>(static_cast<std::uint32_t>(number) - 1u);
    }
}

void MarkDamagedOffsets(SlotOffsets& offsets, std::int64_t fileSize) {
    for (std::int32_t& offset : offsets)
        if (offset < 0 || offset >= fileSize) offset = -1;
}

std::int64_t RecordEnd(const SlotOffsets& offsets, int slot, std::int64_t fileSize) {
    const std::int32_t start = offsets[static_cast<std::size_t>(slot)];
    if (start < 0) return start;
    std::int64_t end = fileSize;
    for (std::int32_t offset : offsets)
        if (offset > start && offset < end) end = offset;
    return end;
}

std::array<std::int64_t, SlotsPerFile> RecordEnds(const SlotOffsets& offsets, std::int64_t fileSize) {
    std::array<std::int64_t, SlotsPerFile> ends{};
    // The usual table, records in the order of their slots: a record ends
    // where the next higher offset after it begins, found from the back.
    const auto kept = [](std::int32_t offset) { return offset >= 0; };
    SlotOffsets inOrder{};
    const auto last = std::copy_if(offsets.begin(), offsets.end(), inOrder.begin(), kept);
    if (std::is_sorted(inOrder.begin(), last)) {
        std::int64_t higher = fileSize;  // the lowest offset above the one in hand
        std::int64_t previous = -1;      // the offset of the slot after this one
        for (std::size_t s = ends.size(); s-- > 0;) {
            const std::int32_t start = offsets[s];
            if (start < 0) {
                ends[s] = start;
                continue;
            }
            if (previous >= 0 && start < previous) higher = std::min<std::int64_t>(previous, fileSize);
            ends[s] = higher;
            previous = start;
        }
        return ends;
    }
    // Any other order: one sorted copy, a search in it for each slot.
    SlotOffsets sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t s = 0; s < ends.size(); ++s) {
        const std::int32_t start = offsets[s];
        const auto next = std::upper_bound(sorted.begin(), sorted.end(), start);
        ends[s] = start < 0 ? start : next != sorted.end() && *next < fileSize ? *next : fileSize;
    }
    return ends;
}

// ---- TextChannel ----

TextChannel::~TextChannel() { Close(); }

bool TextChannel::Open(const std::string& path) {
    Close();
    path_ = path;
    file_ = OpenForReading(path);
    atEnd_ = file_ == nullptr;
    if (file_ != nullptr) buffer_.resize(TextReadAhead);
    return file_ != nullptr;
}

void TextChannel::Close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    atEnd_ = true;
    failed_ = false;
    bufferStart_ = 0;
    filled_ = 0;
    position_ = 0;
}

void TextChannel::Seek(std::int64_t offset) {
    if (file_ == nullptr) return;
    // A place inside the bytes read ahead needs no reading again.
    if (offset >= bufferStart_ && offset <= bufferStart_ + static_cast<std::int64_t>(filled_)) {
        position_ = static_cast<std::size_t>(offset - bufferStart_);
        atEnd_ = false;
        return;
    }
    atEnd_ = !SeekTo(file_, offset, path_);
    if (atEnd_) return;
    bufferStart_ = offset;
    filled_ = 0;
    position_ = 0;
}

bool TextChannel::Refill() {
    bufferStart_ += static_cast<std::int64_t>(filled_);
    position_ = 0;
    filled_ = ReadNoting(file_, buffer_.data(), buffer_.size(), path_);
    if (filled_ == 0 && std::ferror(file_)) failed_ = true;
    return filled_ != 0;
}

int TextChannel::ReadLine(char* dest, int maxBytes) {
    int stored = 0;
    while (stored < maxBytes && file_ != nullptr && !atEnd_) {
        if (position_ == filled_ && !Refill()) {
            atEnd_ = true;
            break;
        }
        // At most as many bytes as may still be stored, up to the next LF:
        // a CR among them is dropped and the loop goes on for the rest.
        const char* begin = buffer_.data() + position_;
        const std::size_t room = static_cast<std::size_t>(maxBytes - stored);
        std::size_t take = std::min(filled_ - position_, room);
        const void* lineFeed = std::memchr(begin, Lf, take);
        if (lineFeed != nullptr) take = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - begin) + 1;
        const void* mark = controlZ_ == ControlZ::EndsTheFile ? std::memchr(begin, EndOfFileMark, take) : nullptr;
        if (mark != nullptr) {
            take = static_cast<std::size_t>(static_cast<const char*>(mark) - begin);
            atEnd_ = true;  // the rest is read only after a Seek
        }
        for (const char* from = begin; from < begin + take;) {
            const char* cr = static_cast<const char*>(std::memchr(from, Cr, static_cast<std::size_t>(begin + take - from)));
            const char* to = cr != nullptr ? cr : begin + take;
            std::memcpy(dest + stored, from, static_cast<std::size_t>(to - from));
            stored += static_cast<int>(to - from);
            from = cr != nullptr ? cr + 1 : to;
        }
        position_ += take;
        if (atEnd_ || lineFeed != nullptr) break;  // the line's LF is stored
    }
    if (maxBytes >= 0) dest[stored] = '\0';
    return stored;
}

// ---- The open data file ----

void OpenDataFile(OpenDataFileState& state, const Collection& collection, int category, int fileNumber) {
    if (state.openFile == fileNumber + 1 && state.openCategory == category) return;
    CloseDataFile(state);
    state.openFile = fileNumber + 1;
    state.openCategory = category;

    std::string path = SpellingInListing(collection, DataFilePath(collection.dataDir, category, fileNumber));
    state.dataStream.Open(path);
    state.dataHandle = OpenForReading(path);
    state.path = path;
    state.fileSize = SizeOfOpenFile(state.dataHandle, path);
    std::size_t got = 0;
    if (state.dataHandle != nullptr) got = ReadNoting(state.dataHandle, state.buffer.data(), HeaderReadSize, path);
    state.buffer[got] = '\0';
    ReadOffsetsFromBuffer(state.buffer, got, state.fileSize, state.slotOffsets);
}

void CloseDataFile(OpenDataFileState& state) {
    state.dataStream.Close();
    if (state.dataHandle != nullptr) std::fclose(state.dataHandle);
    state.dataHandle = nullptr;
    state.openFile = 0;
    state.openCategory = -1;
    state.fileSize = 0;
}

int ReadRecordBytes(OpenDataFileState& state, int slot, int count) {
    state.buffer[0] = '\0';
    if (state.openFile == 0 || state.dataHandle == nullptr || slot < 0 || slot >= SlotsPerFile) return 0;
    std::int32_t offset = state.slotOffsets[slot];
    if (offset < 0 || !SeekTo(state.dataHandle, offset, state.path)) return 0;
    std::size_t wanted = static_cast<std::size_t>(std::clamp(count, 0, WindowSize));
    std::size_t got = ReadNoting(state.dataHandle, state.buffer.data(), wanted, state.path);
    state.buffer[got] = '\0';
    return static_cast<int>(got);
}

bool SeekRecordText(OpenDataFileState& state, int slot) {
    if (state.openFile == 0 || !state.dataStream.IsOpen() || slot < 0 || slot >= SlotsPerFile) return false;
    std::int32_t offset = state.slotOffsets[slot];
    if (offset < 0) return false;
    state.dataStream.Seek(offset);
    return true;
}

// ---- The record window ----

namespace {

// Reads up to `size` bytes (at most WindowSize) from `start` and puts a NUL
// after them.
void ReadWindowAt(RecordWindow& window, std::int32_t start, int size) {
    window.windowStart = start;
    std::size_t got = 0;
    if (window.handle != nullptr && SeekTo(window.handle, start, window.path))
        got = ReadNoting(window.handle, window.buffer.data(), static_cast<std::size_t>(std::clamp(size, 1, WindowSize)),
                         window.path, &window.readError);
    else if (window.handle != nullptr && start >= 0 && window.readError == 0)
        window.readError = errno;
    window.bytesInWindow = static_cast<int>(got);
    window.buffer[got] = '\0';
    window.atEndOfFile = start + static_cast<std::int64_t>(got) >= window.fileSize;
}

// The highest slot from `from` on whose record begins in the window; one less
// when the file goes on past the window, since that record may not end in it.
int LastSlotInWindow(const RecordWindow& window, int from) {
    int last = from - 1;
    for (int j = from; j < SlotsPerFile; ++j) {
        std::int32_t offset = window.slotOffsets[j];
        if (offset < 0) continue;
        std::uint32_t distance = static_cast<std::uint32_t>(offset) - static_cast<std::uint32_t>(window.windowStart);
        if (distance < static_cast<std::uint32_t>(window.bytesInWindow)) last = j;
    }
    return window.atEndOfFile ? last : last - 1;
}

// The record of `slot` lies wholly inside the window (or fills it).
bool InWindow(const RecordWindow& window, int slot) {
    const std::int32_t offset = window.slotOffsets[slot];
    const std::int64_t windowEnd = static_cast<std::int64_t>(window.windowStart) + window.bytesInWindow;
    return offset >= window.windowStart && offset < windowEnd &&
           (window.recordEnds[slot] <= windowEnd || offset == window.windowStart);
}

std::span<char> EmptyRecord(RecordWindow& window) {
    window.buffer.back() = '\0';
    return {&window.buffer.back(), 0};
}


}  // namespace

bool BeginRecordWindow(RecordWindow& window, const Collection& collection, int category, int fileNumber,
                       bool endRecords) {
    return BeginRecordWindowOf(window, SpellingInListing(collection, DataFilePath(collection.dataDir, category, fileNumber)),
                               endRecords);
}

bool BeginRecordWindowOf(RecordWindow& window, const std::string& path, bool endRecords) {
    EndRecordWindow(window);
    window.readError = 0;
    window.handle = OpenForReading(path, &window.readError);
    window.path = path;
    // The window is read in pieces of WindowSize: through the stream's own
    // buffer each would cost a few more reads and some bytes read twice.
    if (window.handle != nullptr) std::setvbuf(window.handle, nullptr, _IONBF, 0);
    window.fileSize = SizeOfOpenFile(window.handle, path, &window.readError);
    window.endRecords = endRecords;
    window.readBytes = WindowSize;
    ReadWindowAt(window, 0, WindowSize);
    if (window.handle != nullptr && window.bytesInWindow > window.fileSize) {
        // It reads on past the size stat gave: a kernel's pseudo-file (such
        // as /proc/self/pagemap), no data file. It reads as empty, and the
        // failure is noted, so that a pass never takes its bytes for records.
        window.readError = ENODEV;
        NoteReadFailure(path, ENODEV);
        window.bytesInWindow = 0;
    }
    ReadOffsetsFromBuffer(window.buffer, static_cast<std::size_t>(window.bytesInWindow), window.fileSize,
                          window.slotOffsets);
    window.recordEnds = RecordEnds(window.slotOffsets, window.fileSize);
    window.firstSlot = 0;
    window.lastSlot = LastSlotInWindow(window, 0);
    return window.handle != nullptr;
}

namespace {

std::span<char> RecordAt(RecordWindow& window, int slot, bool whole) {
    if (slot < 0 || slot >= SlotsPerFile || window.slotOffsets[slot] < 0) return EmptyRecord(window);
    std::int32_t offset = window.slotOffsets[slot];

    if (whole || window.lastSlot < slot || !InWindow(window, slot)) {
        // The next window begins with the record asked for (on a table out
        // of order, also one that lies before the window). A record of
        // the window's size or more is the only one in its window: it
        // counts as inside (cut to the window), so the next slot moves on.
        window.firstSlot = slot;
        ReadWindowAt(window, offset, whole ? WindowSize : window.readBytes);
        window.lastSlot = std::max(LastSlotInWindow(window, slot), slot);
    }

    int start = offset - window.windowStart;
    // The record's last byte, its end line's LF, becomes its end; a record
    // that runs to the end of the file ends at the NUL after the data read.
    if (window.endRecords && window.recordEnds[slot] < window.fileSize) {
        const std::int64_t endLineFeed = window.recordEnds[slot] - window.windowStart - 1;
        if (endLineFeed < window.bytesInWindow) window.buffer[static_cast<std::size_t>(endLineFeed)] = '\0';
    }
    return {window.buffer.data() + start, static_cast<std::size_t>(window.bytesInWindow - start)};
}

}  // namespace

std::span<char> RecordInWindow(RecordWindow& window, int slot) { return RecordAt(window, slot, false); }

std::span<char> RecordInWindowWhole(RecordWindow& window, int slot) { return RecordAt(window, slot, true); }

void EndRecordWindow(RecordWindow& window) {
    if (window.handle != nullptr) std::fclose(window.handle);
    window.handle = nullptr;
    window.bytesInWindow = 0;
    window.lastSlot = -1;
}

// ---- ExtractLine ----

void ExtractLine(std::span<char, ExtractedLineMax + 1> dest, std::span<const char> text, int n) {
    dest[0] = '\0';
    const std::size_t skipEnd = std::min(text.size(), static_cast<std::size_t>(ExtractSkipMax));
    std::size_t position = 0;
    for (int linesPassed = 0; linesPassed < n && position < skipEnd; ++linesPassed) {
        const void* lineFeed = std::memchr(text.data() + position, Lf, skipEnd - position);
        position = lineFeed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - text.data()) + 1
                                       : skipEnd;
    }
    const std::size_t copyEnd = std::min(text.size(), position + ExtractedLineMax);
    const void* cr = position < copyEnd ? std::memchr(text.data() + position, Cr, copyEnd - position) : nullptr;
    const std::size_t copied =
        (cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - text.data()) : copyEnd) - position;
    std::memcpy(dest.data(), text.data() + position, copied);
    dest[copied] = '\0';
}

}  // namespace karuno
