#include "tools/krn/raw_data_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "collection/bounded_read.h"

namespace karuno::krn {

std::string_view RawDataFile::Record(int slot) const {
    const std::int32_t start = offsets[static_cast<std::size_t>(slot)];
    if (start < 0) return {};
    const std::int64_t end = RecordEnd(offsets, slot, static_cast<std::int64_t>(bytes.size()));
    return std::string_view(bytes).substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

bool ReadRawDataFile(const std::string& path, RawDataFile& file) {
    // A file larger than the format allows, or a special file, is refused
    // (EFBIG, ENODEV) rather than read whole into memory.
    switch (ReadBoundedFile(path, {.maxBytes = DataFileBytesMax}, file.bytes)) {
        case BoundedRead::Read: break;
        case BoundedRead::Failed: return false;
        case BoundedRead::TooLarge: errno = EFBIG; return false;
        case BoundedRead::NotAFile:
        case BoundedRead::ReadsOn: errno = ENODEV; return false;
    }
    ReadSlotOffsets(file.bytes, file.offsets);
    MarkDamagedOffsets(file.offsets, static_cast<std::int64_t>(file.bytes.size()));
    return true;
}

bool RawRecordReader::Open(const std::string& path) {
    file_ = FileDescriptor(RetryInterrupted([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); }));
    struct stat info {};
    if (!file_.IsOpen() || !RegularFileWithin(file_.get(), DataFileBytesMax) || ::fstat(file_.get(), &info) != 0)
        return false;
    size_ = info.st_size;
    // One byte past the table: a file that reads on past the size stat
    // gave (a kernel's pseudo-file such as /proc/self/pagemap) is none.
    std::string header(HeaderReadSize + 1, '\0');
    const ssize_t got = ReadAllAt(file_.get(), header.data(), header.size(), 0);
    if (got < 0) return false;
    if (got > size_) {
        errno = ENODEV;
        return false;
    }
    header.resize(std::min<std::size_t>(static_cast<std::size_t>(got), HeaderReadSize));
    ReadSlotOffsets(header, offsets_);
    MarkDamagedOffsets(offsets_, size_);
    return true;
}

std::optional<std::string_view> RawRecordReader::Record(int slot) {
    const std::int32_t start = offsets_[static_cast<std::size_t>(slot)];
    if (start < 0) return std::string_view();
    const std::int64_t end = RecordEnd(offsets_, slot, size_);
    record_.resize(static_cast<std::size_t>(end - start));
    const ssize_t got = ReadAllAt(file_.get(), record_.data(), record_.size(), start);
    if (got < 0) return std::nullopt;
    // A file cut short since it was opened: what it still holds.
    record_.resize(static_cast<std::size_t>(got));
    return std::string_view(record_);
}

}  // namespace karuno::krn
