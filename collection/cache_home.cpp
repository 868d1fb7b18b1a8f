#include "collection/cache_home.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "collection/file_replacement.h"

namespace karuno {

namespace {

// A folder of the cache itself (karuno/ and below): a real folder, the
// user's own, writable by nobody else.
bool OwnFolder(const struct stat& info) {
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 022) == 0;
}

// A folder above karuno/: the user's or root's, and nobody else may
// replace what it holds.
bool SafeParent(const struct stat& info) {
    const bool owner = info.st_uid == ::geteuid() || info.st_uid == 0;
    const bool othersWrite = (info.st_mode & 022) != 0 && (info.st_mode & S_ISVTX) == 0;
    return S_ISDIR(info.st_mode) && owner && !othersWrite;
}

// The cache home when `folder` lies under it.
std::optional<std::string> HomeAbove(const std::string& folder) {
    std::optional<std::string> home = KarunoCacheHome();
    if (!home || folder.compare(0, home->size(), *home) != 0) return std::nullopt;
    return home;
}

// Calls `visit(path, isCacheFolder)` for each folder from "/" down to
// `folder`; stops when it returns false.
template <typename Visit>
bool ForEachFolder(const std::string& folder, const std::string& home, Visit visit) {
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
        const std::string path = folder.substr(0, slash + 1);
        if (!visit(path, path.size() >= home.size())) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> KarunoCacheHome() {
    const char* off = std::getenv("KARUNO_NO_CACHE");
    if (off != nullptr && *off != '\0' && std::strcmp(off, "0") != 0) return std::nullopt;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/')
        return std::string(xdg) + (std::string_view(xdg).ends_with('/') ? "" : "/") + "karuno/";
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::string(home) + (std::string_view(home).ends_with('/') ? "" : "/") + ".cache/karuno/";
    return std::nullopt;
}

std::string CanonicalFolder(const std::string& dataDir) {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(dataDir.empty() ? "." : dataDir, error);
    return error ? dataDir : real.string();
}

std::string CollectionKey(const std::string& dataDir) {
    std::uint64_t hash = 0xcbf29ce484222325u;  // FNV-1a
    for (const char c : CanonicalFolder(dataDir)) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    char key[17];
    std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(hash));
    return key;
}

bool CacheFolderIsSafe(const std::string& folder) {
    const std::optional<std::string> home = HomeAbove(folder);
    if (!home) return false;
    bool missing = false;
    return ForEachFolder(folder, *home, [&](const std::string& path, bool cacheFolder) {
        if (missing) return true;
        struct stat info {};
        // Above karuno/ a link is the user's own choice (~/.cache elsewhere);
        // from karuno/ down nothing is followed.
        const int result = cacheFolder ? ::lstat(path.substr(0, path.size() - 1).c_str(), &info)
                                       : ::stat(path.c_str(), &info);
        if (result != 0) {
            missing = errno == ENOENT;
            return missing;
        }
        return cacheFolder ? OwnFolder(info) : SafeParent(info);
    });
}

bool MakeCacheFolder(const std::string& folder) {
    const std::optional<std::string> home = HomeAbove(folder);
    if (!home) return false;
    return ForEachFolder(folder, *home, [&](const std::string& path, bool cacheFolder) {
        const std::string name = path.substr(0, path.size() - 1);
        struct stat info {};
        if ((cacheFolder ? ::lstat(name.c_str(), &info) : ::stat(path.c_str(), &info)) != 0) {
            if (errno != ENOENT || (::mkdir(name.c_str(), 0700) != 0 && errno != EEXIST)) return false;
            if (::lstat(name.c_str(), &info) != 0) return false;
        }
        if (!cacheFolder) return SafeParent(info);
        // Older caches were made 0755: the user's own folder that others may
        // read but not write is made private. One others may write is not
        // touched: what it holds may be theirs.
        if (OwnFolder(info) && (info.st_mode & 077) != 0 && ::chmod(name.c_str(), 0700) == 0)
            info.st_mode &= ~static_cast<mode_t>(077);
        return OwnFolder(info);
    });
}

int OpenCacheFile(const std::string& path) {
    if (!CacheFolderIsSafe(DirectoryOf(path))) return -1;
    FileDescriptor file(RetryInterrupted([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK); }));
    struct stat info {};
    if (!file.IsOpen() || ::fstat(file.get(), &info) != 0) return -1;
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 022) != 0) return -1;
    return file.Release();
}

}  // namespace karuno
