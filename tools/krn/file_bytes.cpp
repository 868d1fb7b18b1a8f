/*
 * Reads a file through one descriptor in pieces of 64 KiB until read returns 0, so its size need
 * not be known.
 */
#include "tools/krn/file_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include "collection/file_replacement.h"

namespace karuno::krn {

bool ReadFileBytes(const std::string& path, std::string& bytes) {
    bytes.clear();
    FileDescriptor file(RetryInterrupted([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }));
    if (!file.IsOpen()) return false;
    char piece[1 << 16];
    for (;;) {
        const ssize_t got = RetryInterrupted([&] { return ::read(file.get(), piece, sizeof piece); });
        // Earlier pieces stay in bytes, so its content counts only after true.
        if (got < 0) return false;
        if (got == 0) return true;
        bytes.append(piece, static_cast<std::size_t>(got));
    }
}

}  // namespace karuno::krn
