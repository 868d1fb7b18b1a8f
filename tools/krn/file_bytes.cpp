/*
 * Reads a file within a size limit and turns each outcome of the bounded read into true or an
 * errno.
 */
#include "tools/krn/file_bytes.h"

#include <cerrno>

#include "collection/bounded_read.h"

namespace karuno::krn {

bool ReadFileBytes(const std::string& path, std::string& bytes) {
    switch (ReadBoundedFile(path, {.maxBytes = SourceBytesMax, .streams = true}, bytes)) {
        case BoundedRead::Read: return true;
        case BoundedRead::Failed: return false;
        // Set by hand, since no system call failed here.
        case BoundedRead::TooLarge: errno = EFBIG; return false;
        case BoundedRead::NotAFile:
        case BoundedRead::ReadsOn: errno = ENODEV; return false;
    }
    return false;
}

}  // namespace karuno::krn
