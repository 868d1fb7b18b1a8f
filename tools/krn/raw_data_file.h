#pragma once
// A data file read whole, for the commands that copy its records byte for
// byte (export --format pack, pack --append).

#include <optional>
#include <string>
#include <string_view>

#include "collection/data_file.h"
#include "collection/file_replacement.h"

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

// The same bytes a record at a time, for a pass over a whole category
// (export --format pack) that holds one record, not a file of up to 5 MB:
// the offset table is read at Open and each record where it stands.
class RawRecordReader {
public:
    // False, with errno set, when the file cannot be read: as
    // ReadRawDataFile refuses it.
    bool Open(const std::string& path);
    // The bytes of record `slot`, as RawDataFile::Record gives them; valid
    // until the next call. Nothing, with errno set, when the read fails.
    std::optional<std::string_view> Record(int slot);

private:
    FileDescriptor file_;
    std::int64_t size_ = 0;
    SlotOffsets offsets_{};
    std::string record_;
};

}  // namespace karuno::krn
