#include "collection/replaced_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "collection/file_replacement.h"

namespace karuno {

namespace {

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return upper(x) == upper(y); });
}

// Lists the names of `directory`; false when the listing fails (also part
// way through), so that a name it lacks is never taken for an absent file.
bool ListDirectory(const std::string& directory, std::vector<std::string>& names) {
    for (int attempt = 0; attempt < InterruptedCallRetries; ++attempt) {
        names.clear();
        DIR* dir = ::opendir(directory.c_str());
        if (dir == nullptr) {
            if (errno == EINTR) continue;
            return false;
        }
        errno = 0;
        while (const dirent* entry = ::readdir(dir)) {
            names.emplace_back(entry->d_name);
            errno = 0;
        }
        const int error = errno;
        ::closedir(dir);
        errno = error;
        if (error == 0) return true;
        if (error != EINTR) return false;
    }
    return false;
}

}  // namespace

std::optional<ReplacedFile> FindReplacedFile(const std::string& path) {
    const std::string directory = DirectoryOf(path);
    const std::string name = path.substr(directory.size());
    ReplacedFile target;
    std::vector<std::string> names;
    if (!ListDirectory(directory, names)) return std::nullopt;

    std::optional<std::string> best;  // the exact name, else the smallest other spelling
    bool named = false;
    for (const std::string& entry : names) {
        if (!entry.empty() && entry.front() == '.') {
            target.hiddenNames.push_back(entry);
            continue;
        }
        if (!SameIgnoringAsciiCase(entry, name)) continue;
        named = true;
        const std::string spelling = directory + entry;
        struct stat info {};
        if (RetryInterrupted([&] { return ::lstat(spelling.c_str(), &info); }) != 0) return std::nullopt;
        if (S_ISLNK(info.st_mode)) {
            // A link to a regular file holds the contents; a broken link holds none.
            if (RetryInterrupted([&] { return ::stat(spelling.c_str(), &info); }) != 0 && errno != ENOENT)
                return std::nullopt;
        }
        if (!S_ISREG(info.st_mode)) continue;
        if (!best || entry == name || (*best != path && spelling < *best)) best = spelling;
    }
    if (best) {
        target.path = *best;
        target.exists = true;
        return target;
    }
    if (named) return std::nullopt;
    FileDescriptor probe(RetryInterrupted([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }));
    if (probe.IsOpen() || errno != ENOENT) return std::nullopt;
    target.path = path;
    return target;
}

ReadOutcome ReadReplacedFile(const ReplacedFile& file, std::int64_t maxSize, std::string& contents,
                             FileOwnership& ownership) {
    contents.clear();
    if (!file.exists) return ReadOutcome::Read;
    FileDescriptor fd(RetryInterrupted([&] { return ::open(file.path.c_str(), O_RDWR | O_CLOEXEC); }));
    if (!fd.IsOpen()) return ReadOutcome::CannotOpen;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return ReadOutcome::CannotOpen;
    ownership = {info.st_uid, info.st_gid, static_cast<mode_t>(info.st_mode & 07777)};
    if (info.st_size > maxSize) return ReadOutcome::TooLarge;
    contents.resize(static_cast<std::size_t>(info.st_size));
    const ssize_t got = ReadAllAt(fd.get(), contents.data(), contents.size(), 0);
    if (got < 0) return ReadOutcome::CannotOpen;
    contents.resize(static_cast<std::size_t>(got));
    return ReadOutcome::Read;
}

bool GiveOwnership(int fd, const ReplacedFile& file, const FileOwnership& ownership) {
    if (!file.exists) {
        // A new file gets the permissions of a new file of the user (the
        // temporary file's) and, where the user may give them (root), the
        // folder's owner and group, so that a first write by root leaves
        // the collection to its owner.
        struct stat folder {};
        if (::stat(DirectoryOf(file.path).c_str(), &folder) == 0 && folder.st_uid != ::geteuid())
            SetOwnerAndGroup(fd, folder.st_uid, folder.st_gid);
        return true;
    }
    struct stat now {};
    // A file whose group cannot be kept becomes the user's, as a new one is.
    if (::fstat(fd, &now) == 0 && (now.st_uid != ownership.owner || now.st_gid != ownership.group))
        SetOwnerAndGroup(fd, ownership.owner, ownership.group);
    return ::fchmod(fd, ownership.mode) == 0;
}

}  // namespace karuno
