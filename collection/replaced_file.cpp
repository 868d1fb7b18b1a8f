#include "collection/replaced_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "collection/collection_files.h"
#include "collection/file_replacement.h"
#include "collection/read_directory.h"

namespace karuno {

namespace {

// Lists the names of `directory`; false when the listing fails (also part
// way through), so that a name it lacks is never taken for an absent file.
bool ListDirectory(const std::string& directory, std::vector<std::string>& names) {
    std::vector<DirectoryEntry> entries;
    const int error = ReadDirectory(directory, entries);
    names.clear();
    for (DirectoryEntry& entry : entries) names.push_back(std::move(entry.name));
    errno = error;
    return error == 0;
}

}  // namespace

std::optional<ReplacedFile> FindReplacedFile(const std::string& path) {
    const std::string directory = DirectoryOf(path);
    const std::string name = path.substr(directory.size());
    ReplacedFile target;
    std::vector<std::string> names;
    if (!ListDirectory(directory, names)) return std::nullopt;

    std::vector<std::string> spellings;  // the regular files (or links to one) of the name
    bool named = false;
    for (const std::string& entry : names) {
        if (!entry.empty() && entry.front() == '.') {
            target.hiddenNames.push_back(entry);
            continue;
        }
        if (!SameNameIgnoringCase(entry, name)) continue;
        named = true;
        const std::string spelling = directory + entry;
        struct stat info {};
        if (RetryInterrupted([&] { return ::lstat(spelling.c_str(), &info); }) != 0) return std::nullopt;
        if (S_ISLNK(info.st_mode)) {
            // A link to a regular file holds the contents; a broken link holds none.
            if (RetryInterrupted([&] { return ::stat(spelling.c_str(), &info); }) != 0 && errno != ENOENT)
                return std::nullopt;
        }
        if (S_ISREG(info.st_mode)) spellings.push_back(entry);
    }
    if (const std::optional<std::string> chosen = ChosenSpelling(name, spellings)) {
        target.path = directory + *chosen;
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
