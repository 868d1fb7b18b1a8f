#include "tools/krn/raw_data_file.h"

#include <cerrno>
#include <fstream>
#include <iterator>

namespace karuno::krn {

std::string_view RawDataFile::Record(int slot) const {
    const std::int32_t start = offsets[static_cast<std::size_t>(slot)];
    if (start < 0) return {};
    const std::int64_t end = RecordEnd(offsets, slot, static_cast<std::int64_t>(bytes.size()));
    return std::string_view(bytes).substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

bool ReadRawDataFile(const std::string& path, RawDataFile& file) {
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        if (errno == 0) errno = EIO;
        return false;
    }
    ReadSlotOffsets(file.bytes, file.offsets);
    MarkDamagedOffsets(file.offsets, static_cast<std::int64_t>(file.bytes.size()));
    return true;
}

}  // namespace karuno::krn
