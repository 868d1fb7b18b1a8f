#include "tools/krn/raw_data_file.h"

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

}  // namespace karuno::krn
