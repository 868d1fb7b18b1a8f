#include "collection/index_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace karuno {

namespace {

constexpr int CountLineMax = 79;
// The reader takes the file in pieces of this size: most index files in one
// or two reads.
constexpr std::size_t IndexReadPiece = 65536;

// Drops every CR of dest[0 .. length); returns the bytes left.
std::size_t DropCarriageReturns(char* dest, std::size_t length) {
    char* end = dest + length;
    char* out = static_cast<char*>(std::memchr(dest, '\r', length));
    if (out == nullptr) return length;
    for (const char* in = out; in < end; ++in)
        if (*in != '\r') *out++ = *in;
    return static_cast<std::size_t>(out - dest);
}

}  // namespace

IndexFileState CheckIndexFile(const Collection& collection, int category, int fieldNumber) {
    const std::string path = IndexFilePath(collection.dataDir, category, fieldNumber);
    if (!FindCollectionFile(path)) return IndexFileState::Missing;
    IndexFileReader reader;
    if (!reader.Open(path)) return IndexFileState::Unreadable;
    return reader.RecordCount() == collection.categoryCounts[category] ? IndexFileState::Current
                                                                       : IndexFileState::Stale;
}

bool IndexIsStale(const Collection& collection, int category) {
    for (int f = 1; f <= Categories[category].slotCount; ++f) {
        // A file whose count line cannot be read holds no count: it was built
        // for 0 records, as far as anyone can tell.
        const IndexFileState state = CheckIndexFile(collection, category, f);
        if (state == IndexFileState::Stale) return true;
        if (state == IndexFileState::Unreadable && collection.categoryCounts[category] != 0) return true;
    }
    return false;
}

bool IndexFileReader::Open(const std::string& path) {
    Close();
    auto found = FindCollectionFile(path);
    recordCount_ = 0;
    if (!found) return false;
    fd_ = ::open(found->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return false;
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(IndexReadPiece);
    char countLine[CountLineMax + 1];
    ReadRecordLine(countLine, CountLineMax);
    recordCount_ = ReadDecimal(std::span<const char>(countLine, std::strlen(countLine)));
    return !failed_;
}

void IndexFileReader::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    failed_ = false;
    position_ = 0;
    filled_ = 0;
}

bool IndexFileReader::Refill() {
    position_ = 0;
    filled_ = 0;
    if (fd_ < 0 || failed_) return false;
    ssize_t got;
    do {
        got = ::read(fd_, buffer_.get(), IndexReadPiece);
    } while (got < 0 && errno == EINTR);
    if (got < 0) failed_ = true;
    filled_ = got > 0 ? static_cast<std::size_t>(got) : 0;
    return filled_ != 0;
}

void IndexFileReader::ReadRecordLine(char* dest, int maxBytes) {
    if (maxBytes < 0) return;
    dest[0] = '\0';
    if (fd_ < 0) return;
    // The line's bytes up to maxBytes are copied, CRs dropped; the rest of
    // a longer line is passed over up to its LF.
    const auto room = static_cast<std::size_t>(maxBytes);
    std::size_t stored = 0;
    for (;;) {
        if (position_ == filled_ && !Refill()) break;
        const char* begin = buffer_.get() + position_;
        const std::size_t available = filled_ - position_;
        const void* lineFeed = std::memchr(begin, '\n', available);
        const std::size_t take =
            lineFeed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - begin) + 1 : available;
        if (stored == 0 && lineFeed != nullptr && take <= room) {  // the usual case: the whole line at once
            std::memcpy(dest, begin, take);
            stored = DropCarriageReturns(dest, take);
            position_ += take;
            break;
        }
        for (const char* from = begin; from < begin + take && stored < room;) {
            const std::size_t piece = std::min(static_cast<std::size_t>(begin + take - from), room - stored);
            std::memcpy(dest + stored, from, piece);
            stored += DropCarriageReturns(dest + stored, piece);
            from += piece;
        }
        position_ += take;
        if (lineFeed != nullptr) break;
    }
    dest[stored] = '\0';
}

}  // namespace karuno
