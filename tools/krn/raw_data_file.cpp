#include "tools/krn/raw_data_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "collection/file_replacement.h"
#include "tools/krn/file_bytes.h"

namespace karuno::krn {

std::string_view RawDataFile::Record(int slot) const {
    const std::int32_t start = offsets[static_cast<std::size_t>(slot)];
    if (start < 0) return {};
    const std::int64_t end = RecordEnd(offsets, slot, static_cast<std::int64_t>(bytes.size()));
    return std::string_view(bytes).substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

bool ReadRawDataFile(const std::string& path, RawDataFile& file) {
    // The offsets are eight decimal digits: no record starts past byte
    // 99,999,999, and none is WindowSize bytes long or more. A larger file
    // is refused (EFBIG) rather than read whole into memory.
    constexpr std::int64_t LargestDataFile = 99'999'999 + WindowSize;
    struct stat info {};
    if (RetryInterrupted([&] { return ::stat(path.c_str(), &info); }) != 0) return false;
    if (info.st_size > LargestDataFile) {
        errno = EFBIG;
        return false;
    }
    if (!ReadFileBytes(path, file.bytes)) return false;
    ReadSlotOffsets(file.bytes, file.offsets);
    MarkDamagedOffsets(file.offsets, static_cast<std::int64_t>(file.bytes.size()));
    return true;
}

}  // namespace karuno::krn
