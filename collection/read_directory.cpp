#include "collection/read_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "collection/file_replacement.h"

namespace karuno {

namespace {

// The kernel's record of one entry (getdents64).
struct KernelEntry {
    std::uint64_t inode;
    std::int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

// One pass over the folder. The entries come from getdents64 itself, not
// readdir: the C library's readdir ends a listing silently where the
// kernel reports ENOENT, so that a failed listing looked like a complete
// one (an empty folder).
int ReadOnce(const std::string& path, std::vector<DirectoryEntry>& entries) {
    entries.clear();
    FileDescriptor dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.IsOpen()) return errno;
    alignas(8) char buffer[32768];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, dir.get(), buffer, sizeof buffer);
        // ENOENT here is a folder that went while it was read, not a
        // missing one: a failed read, never an empty folder.
        if (got < 0) return errno == ENOENT ? EIO : errno;
        if (got == 0) return 0;
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const KernelEntry*>(buffer + at);
            if (entry->length == 0) return EIO;
            entries.push_back({entry->name, entry->type});
            at += entry->length;
        }
    }
}

}  // namespace

int ReadDirectory(const std::string& directory, std::vector<DirectoryEntry>& entries) {
    const std::string path = directory.empty() ? std::string(".") : directory;
    int error = 0;
    for (int attempt = 0; attempt <= InterruptedCallRetries; ++attempt) {
        error = ReadOnce(path, entries);
        if (error != EINTR) return error;
    }
    return error;
}

}  // namespace karuno
