#pragma once
// A data file read whole, for the commands that copy its records byte for
// byte (export --format pack, pack --append).

#include <string>
#include <string_view>

#include "collection/data_file.h"

namespace karuno::krn {

struct RawDataFile {
    std::string bytes;
    SlotOffsets offsets{};  // damaged offsets marked -1, as the reader marks them

    // The bytes of record `slot`, from its offset to the next record's (the
    // last one to the end of the file); empty for a damaged offset.
    std::string_view Record(int slot) const;
};

// False, with errno set, when the file cannot be read.
bool ReadRawDataFile(const std::string& path, RawDataFile& file);

}  // namespace karuno::krn
