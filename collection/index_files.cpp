#include "collection/index_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "collection/file_replacement.h"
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
    IndexFileReader reader;
    if (!reader.Open(*found)) return IndexFileState::Unreadable;
    return reader.RecordCount() == collection.categoryCounts[category] ? IndexFileState::Current
                                                                       : IndexFileState::Stale;
}

bool IndexIsStale(const Collection& collection, int category) {
    bool any = false;
    for (int f = 1; f <= Categories[category].slotCount; ++f) {
        // A file whose count line cannot be read holds no count: it was built
        // for 0 records, as far as anyone can tell.
        const IndexFileState state = CheckIndexFile(collection, category, f);
        if (state == IndexFileState::Stale) return true;
        if (state == IndexFileState::Unreadable && collection.categoryCounts[category] != 0) return true;
        any = any || state != IndexFileState::Missing;
    }
    // Index files that a data file was replaced under, or whose build failed.
    return any && IndexStaleMarkSet(collection.dataDir, category);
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
    do {
        got = ::read(fd_, buffer_.get() + filled_, IndexReadPiece - filled_);
    } while (got < 0 && errno == EINTR);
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
