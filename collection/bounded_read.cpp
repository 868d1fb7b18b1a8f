#include "collection/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "collection/file_replacement.h"

namespace karuno {

bool RegularFileWithin(int fd, std::int64_t maxBytes) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return false;
    if (!S_ISREG(info.st_mode)) {
        errno = ENODEV;
        return false;
    }
    if (info.st_size > maxBytes) {
        errno = EFBIG;
        return false;
    }
    return true;
}

BoundedRead ReadBoundedDescriptor(int fd, const BoundedReadOptions& options, std::string& bytes) {
    bytes.clear();
    struct stat info {};
    if (::fstat(fd, &info) != 0) return BoundedRead::Failed;
    // A pipe, a socket or a terminal; no other device (/dev/zero never ends).
    const bool stream = S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) || (S_ISCHR(info.st_mode) && ::isatty(fd) == 1);
    if (!S_ISREG(info.st_mode) && !(stream && options.streams)) return BoundedRead::NotAFile;
    if (S_ISREG(info.st_mode) && info.st_size > options.maxBytes) return BoundedRead::TooLarge;
    // A regular file is read up to one byte past the size stat gave: a
    // pseudo-file may say 0 and read on for ever. A stream is read up to one
    // byte past the limit.
    const std::int64_t expected = S_ISREG(info.st_mode) ? info.st_size : options.maxBytes;
    const auto limit = static_cast<std::size_t>(expected) + 1;
    try {
        if (S_ISREG(info.st_mode)) bytes.reserve(static_cast<std::size_t>(expected));
        char piece[1 << 16];
        while (bytes.size() < limit) {
            const std::size_t want = std::min(sizeof piece, limit - bytes.size());
            const ssize_t got = RetryInterrupted([&] { return ::read(fd, piece, want); });
            if (got < 0) return BoundedRead::Failed;
            if (got == 0) return BoundedRead::Read;
            bytes.append(piece, static_cast<std::size_t>(got));
        }
    } catch (const std::bad_alloc&) {
        bytes = std::string();
        errno = ENOMEM;
        return BoundedRead::Failed;
    }
    bytes = std::string();
    return S_ISREG(info.st_mode) ? BoundedRead::ReadsOn : BoundedRead::TooLarge;
}

std::string DescribeBoundedRead(BoundedRead outcome, int error) {
    switch (outcome) {
        case BoundedRead::Read: return {};
        case BoundedRead::Failed: return std::strerror(error);
        case BoundedRead::TooLarge: return std::strerror(EFBIG);
        case BoundedRead::NotAFile: return "not a regular file";
        case BoundedRead::ReadsOn: return "reads on past the size it reports (not a regular file of a fixed size)";
    }
    return {};
}

BoundedRead ReadBoundedFile(const std::string& path, const BoundedReadOptions& options, std::string& bytes) {
    bytes.clear();
    // O_NONBLOCK: opening a FIFO never waits for a writer; reads of a
    // regular file are not affected.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (options.followLinks ? 0 : O_NOFOLLOW);
    FileDescriptor file(RetryInterrupted([&] { return ::open(path.c_str(), flags); }));
    if (!file.IsOpen()) return BoundedRead::Failed;
    if (options.streams) {
        // A stream read to its end waits for its writer, as a pipe does.
        const int status = ::fcntl(file.get(), F_GETFL);
        if (status >= 0) ::fcntl(file.get(), F_SETFL, status & ~O_NONBLOCK);
    }
    return ReadBoundedDescriptor(file.get(), options, bytes);
}

}  // namespace karuno
