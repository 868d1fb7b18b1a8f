#include "collection/read_directory.h"

#include <dirent.h>

#include <cerrno>

#include "collection/file_replacement.h"

namespace karuno {

int ReadDirectory(const std::string& directory, std::vector<DirectoryEntry>& entries) {
    const std::string path = directory.empty() ? std::string(".") : directory;
    int error = 0;
    for (int attempt = 0; attempt <= InterruptedCallRetries; ++attempt) {
        entries.clear();
        DIR* dir = ::opendir(path.c_str());
        if (dir == nullptr) {
            error = errno;
            if (error == EINTR) continue;
            return error;
        }
        errno = 0;
        while (const dirent* entry = ::readdir(dir)) {
            entries.push_back({entry->d_name, entry->d_type});
            errno = 0;
        }
        error = errno;
        ::closedir(dir);
        if (error != EINTR) return error;
    }
    return error;
}

}  // namespace karuno
