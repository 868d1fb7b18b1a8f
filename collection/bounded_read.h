#pragma once
// Reading a whole file of a known largest size, bounded twice: by what
// stat says before the read, and by the bytes read, so that a file that
// grows, or claims a small size and never ends (/proc/self/pagemap,
// /dev/zero, a FIFO), is refused instead of read for ever or into all the
// memory there is.

#include <cstdint>
#include <string>

namespace karuno {

enum class BoundedRead {
    Read,        // `bytes` holds the whole file
    Failed,      // it could not be opened or read: errno says why
    TooLarge,    // larger than the limit (by stat, or by what was read)
    NotAFile,    // a device, a FIFO, a socket or a directory, refused unread
    ReadsOn,     // a regular file that reads on past the size stat gave (a
                 // kernel's pseudo-file such as /proc/self/pagemap, or a file
                 // growing while it is read)
};

// What went wrong, for a message after the file's name: "File too large",
// "not a regular file", ... ; for Failed, errno's text.
std::string DescribeBoundedRead(BoundedRead outcome, int error);

struct BoundedReadOptions {
    std::int64_t maxBytes = 0;
    bool followLinks = true;  // false: a link in the path's last part fails with ELOOP
    bool streams = false;     // true: a FIFO, a socket or a terminal is read up to the limit
};

// Reads the file at `path` into `bytes` (cleared first), retrying reads a
// signal interrupted a bounded number of times.
BoundedRead ReadBoundedFile(const std::string& path, const BoundedReadOptions& options, std::string& bytes);
// The same on an open descriptor, from its current offset.
BoundedRead ReadBoundedDescriptor(int fd, const BoundedReadOptions& options, std::string& bytes);

// Whether the file behind an open descriptor may be read as a collection
// file of at most `maxBytes`: a regular file, stat's size within the limit
// and not a file whose size stat cannot tell (a kernel's pseudo-file that
// says 0 but reads on). Sets errno (EFBIG, or ENODEV for a special file)
// when not.
bool RegularFileWithin(int fd, std::int64_t maxBytes);

}  // namespace karuno
