#include "collection/index_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "collection/bounded_read.h"
#include "collection/file_replacement.h"
#include "collection/index_record.h"
#include "collection/index_stale_mark.h"
#include "collection/read_failures.h"

namespace karuno {

namespace {

constexpr int CountLineMax = 79;
// The reader takes the file in pieces of this size: most index files in one
// or two reads.
constexpr std::size_t IndexReadPiece = 65536;

// A line as a zero-terminated copy of it would hold it: up to a NUL byte.
std::string_view UpToNul(std::string_view line, bool mayHoldNul) {
    return mayHoldNul ? line.substr(0, std::min(line.size(), line.find('\0'))) : line;
}
}  // namespace

IndexFileState CheckIndexFile(const Collection& collection, int category, int fieldNumber) {
    const std::string path = IndexFilePath(collection.dataDir, category, fieldNumber);
    const std::optional<std::string> found = collection.listing.Find(path);
    if (!found) return IndexFileState::Missing;
    // Only the count line, read here without noting a failure: an index
    // file that cannot be read is a stale one, and the search that then
    // reads the data files finds every hit.
    FileDescriptor file(RetryInterrupted([&] { return ::open(found->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); }));
    if (!file.IsOpen() || !RegularFileWithin(file.get(), IndexFileBytesMax(0xFFFF))) return IndexFileState::Unreadable;
    char line[CountLineMax];
    const ssize_t got = ReadAllAt(file.get(), line, sizeof line, 0);
    if (got < 0) return IndexFileState::Unreadable;
    const std::size_t end = std::find(line, line + got, '\n') - line;
    const std::int32_t count = ReadDecimal(std::span<const char>(line, end));
    return count == collection.categoryCounts[category] ? IndexFileState::Current : IndexFileState::Stale;
}

namespace {

std::string FileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The number of lines of an index file after its count line (a last line
// without its LF counts); -1 when it cannot be read; -2 when it is larger
// than an index file of `count` records can be.
std::int64_t RecordLinesOf(const std::string& path, int count) {
    FileDescriptor file(RetryInterrupted([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); }));
    if (!file.IsOpen()) return -1;
    if (!RegularFileWithin(file.get(), IndexFileBytesMax(count))) return errno == EFBIG ? -2 : -1;
    std::int64_t lines = 0;
    char last = '\n';
    std::vector<char> piece(IndexReadPiece);
    for (std::int64_t at = 0; at <= IndexFileBytesMax(count);) {
        const ssize_t got = ReadAllAt(file.get(), piece.data(), piece.size(), at);
        if (got < 0) return -1;
        for (const char* p = piece.data(); (p = static_cast<const char*>(std::memchr(p, '\n', piece.data() + got - p)));
             ++p)
            ++lines;
        if (got > 0) last = piece[static_cast<std::size_t>(got) - 1];
        at += got;
        if (got < static_cast<ssize_t>(piece.size())) break;
    }
    if (last != '\n') ++lines;
    return lines - 1;
}

}  // namespace

IndexTrust CheckIndexTrust(const Collection& collection, int category) {
    std::vector<std::string> files;
    const int count = collection.categoryCounts[category];
    for (int f = 1; f <= Categories[category].slotCount; ++f) {
        const std::string path = IndexFilePath(collection.dataDir, category, f);
        // A file whose count line cannot be read holds no count: it was built
        // for 0 records, as far as anyone can tell.
        switch (CheckIndexFile(collection, category, f)) {
            case IndexFileState::Missing: continue;
            case IndexFileState::Stale: return {IndexDoubt::OtherCount, path};
            case IndexFileState::Unreadable:
                if (count != 0) return {IndexDoubt::Unreadable, path};
                break;
            case IndexFileState::Current: break;
        }
        files.push_back(collection.listing.Find(path).value_or(path));
    }
    if (files.empty()) return {};
    if (IndexStaleMarkSet(collection.dataDir, category)) return {IndexDoubt::Marked, IndexStaleMarkPath(collection.dataDir, category)};
    const RecordCheck record = CheckIndexRecord(collection, category);
    if (record.verdict == RecordVerdict::Holds) return {};
    if (record.verdict == RecordVerdict::DataChanged) return {IndexDoubt::DataFilesChanged, record.file};
    // Without the evidence the index files are never trusted; a damage that
    // shows is named before the missing evidence.
    for (const std::string& path : files) {
        const std::int64_t lines = RecordLinesOf(path, count);
        if (lines == -1 && count != 0) return {IndexDoubt::Unreadable, path};
        if (lines != -1 && lines != count) return {IndexDoubt::LinesDiffer, path};
    }
    if (record.verdict == RecordVerdict::OtherFiles && !record.file.empty())
        return {IndexDoubt::NotRecorded, record.file};
    return {IndexDoubt::NoRecord, IndexRecordPath(collection.dataDir, category)};
}

std::string DescribeIndexDoubt(const IndexTrust& trust) {
    const std::string name = FileNameOf(trust.file);
    switch (trust.doubt) {
        case IndexDoubt::None: return "up to date";
        case IndexDoubt::Unreadable: return name + " cannot be read";
        case IndexDoubt::OtherCount: return name + " was built for another number of records";
        case IndexDoubt::Marked: return "a data file was replaced, or a build failed, since they were built";
        case IndexDoubt::DataFilesChanged: return name + " changed since they were built";
        case IndexDoubt::LinesDiffer: return name + " does not hold one line for each record (damaged)";
        case IndexDoubt::NoRecord: return "no record of their build vouches for them (" + name + " is missing)";
        case IndexDoubt::NotRecorded: return name + " is not the file their build recorded";
    }
    return {};
}

bool IndexIsStale(const Collection& collection, int category) {
    return CheckIndexTrust(collection, category).doubt != IndexDoubt::None;
}

bool IndexFileReader::Open(const std::string& path) {
    Close();
    auto found = FindCollectionFile(path);
    recordCount_ = 0;
    if (!found) return false;
    path_ = *found;
    fd_ = RetryInterrupted([&] { return ::open(found->c_str(), O_RDONLY | O_CLOEXEC); });
    if (fd_ < 0) {
        NoteReadFailure(path_, errno);
        return false;
    }
    // Read no further than the size stat gives, which an index file of the
    // largest count does not pass: a pseudo-file that says 0 and reads on,
    // or a device, reads as an empty file.
    struct stat info {};
    unread_ = ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) ? std::min<std::int64_t>(info.st_size, IndexFileBytesMax(0xFFFF)) : 0;
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(IndexReadPiece);
    const std::string_view countLine = NextRecordLine(CountLineMax);
    recordCount_ = ReadDecimal(std::span<const char>(countLine.data(), countLine.size()));
    return !failed_;
}

void IndexFileReader::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    failed_ = false;
    atEnd_ = false;
    pieceHasNul_ = false;
    position_ = 0;
    filled_ = 0;
}

bool IndexFileReader::ReadMore() {
    if (fd_ < 0 || failed_ || atEnd_) return false;
    std::memmove(buffer_.get(), buffer_.get() + position_, filled_ - position_);
    filled_ -= position_;
    position_ = 0;
    ssize_t got;
    int interrupted = 0;
    const auto room = std::min<std::int64_t>(static_cast<std::int64_t>(IndexReadPiece - filled_), unread_);
    do {
        got = room > 0 ? ::read(fd_, buffer_.get() + filled_, static_cast<std::size_t>(room)) : 0;
    } while (got < 0 && errno == EINTR && ++interrupted <= InterruptedCallRetries);
    if (got > 0) unread_ -= got;
    if (got < 0) {
        failed_ = true;
        NoteReadFailure(path_, errno);
    }
    if (got <= 0) atEnd_ = true;
    if (got > 0) filled_ += static_cast<std::size_t>(got);
    pieceHasNul_ = std::memchr(buffer_.get(), '\0', filled_) != nullptr;
    return got > 0;
}

std::string_view IndexFileReader::NextRecordLineRead(std::size_t maxBytes) {
    if (fd_ < 0) return {};
    maxBytes = std::min(maxBytes, MaxLineBytes);
    // The line must stand whole in the buffer, or at least its first
    // maxBytes + 1 bytes (the CR that may follow them is dropped with its LF).
    const char* lineFeed = nullptr;
    for (;;) {
        const std::size_t available = filled_ - position_;
        lineFeed = static_cast<const char*>(std::memchr(buffer_.get() + position_, '\n', available));
        if (lineFeed != nullptr || available > maxBytes + 1 || !ReadMore()) break;
    }
    char* line = buffer_.get() + position_;
    if (lineFeed != nullptr) {
        const auto taken = static_cast<std::size_t>(lineFeed - line) + 1;
        position_ += taken;
        std::size_t length = taken;
        if (taken >= 2 && line[taken - 2] == '\r') {
            line[taken - 2] = '\n';  // CR LF as LF, in the buffer: its bytes are read once
            length = taken - 1;
        }
        return UpToNul(std::string_view(line, std::min(length, maxBytes)), pieceHasNul_);
    }
    // A line longer than asked for, or the last one without its LF: its
    // first maxBytes bytes are kept aside, the rest is passed over up to the
    // LF, reading on as needed.
    const std::size_t length = std::min(filled_ - position_, maxBytes);
    std::memcpy(cutLine_.data(), line, length);
    position_ += length;
    for (;;) {
        const void* end = std::memchr(buffer_.get() + position_, '\n', filled_ - position_);
        if (end != nullptr) {
            position_ = static_cast<std::size_t>(static_cast<const char*>(end) - buffer_.get()) + 1;
            break;
        }
        position_ = filled_;
        if (!ReadMore()) break;
    }
    return UpToNul(std::string_view(cutLine_.data(), length), true);
}

void IndexFileReader::ReadRecordLine(char* dest, int maxBytes) {
    if (maxBytes < 0) return;
    const std::string_view line = NextRecordLine(static_cast<std::size_t>(maxBytes));
    dest[line.copy(dest, line.size())] = '\0';
}

}  // namespace karuno
