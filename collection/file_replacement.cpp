/*
 * Replaces files so that a reader finds the old contents or the new, and keeps writers of one
 * folder apart. A WriterLock takes an flock on the folder's lock file, polling until its wait is
 * over. A FileReplacement then goes through a fixed order: the constructor makes a temporary file
 * beside the target, Write or WriteAt fills it, Finish syncs and closes it, and a commit gives it
 * the target's name. A step that fails makes the later ones return false, and the destructor
 * removes a temporary file that was not committed.
 */
#include "collection/file_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

namespace karuno {

namespace {

constexpr std::string_view LockFileName = ".karuno.lock";
constexpr std::size_t TemporarySuffixDigits = 8;
constexpr std::chrono::milliseconds LockRetryPause{10};

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".NAME." and eight lower-case hex digits: a temporary file of NAME.
bool IsTemporaryOf(std::string_view entry, const std::string& name) {
    const std::size_t prefix = name.size() + 2;
    // For "a.txt" the prefix is 5 + 2 = 7 and the entry must have 15 characters, as
    // ".a.txt.0012abcd" has. Checking the length first keeps the indexes below in range.
    if (entry.size() != prefix + TemporarySuffixDigits) return false;
    if (entry[0] != '.' || entry.substr(1, name.size()) != name || entry[name.size() + 1] != '.') return false;
    for (char c : entry.substr(prefix)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace

bool FileDescriptor::Close() {
    // The member is emptied before the close, so a second call finds -1 and returns true without
    // touching a descriptor.
    const int fd = std::exchange(fd_, -1);
    // On Linux the descriptor is closed even when close reports EINTR: a
    // retry could close another thread's new descriptor of that number.
    return fd < 0 || ::close(fd) == 0 || errno == EINTR;
}

// Returns fewer bytes than asked only at the end of the file, and -1 on an error even when some
// bytes were read. The retries are counted over the whole call, not for each read.
ssize_t ReadAllAt(int fd, char* data, std::size_t size, std::int64_t position) {
    std::size_t done = 0;
    int interrupted = 0;
    while (done < size) {
        const ssize_t got =
            ::pread(fd, data + done, size - done, static_cast<off_t>(position) + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR && ++interrupted <= InterruptedCallRetries) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

bool ReadFileStart(int fd, std::size_t max, std::string& bytes) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return false;
    bytes.assign(std::min(max, static_cast<std::size_t>(std::max<off_t>(info.st_size, 0))), '\0');
    const ssize_t got = ReadAllAt(fd, bytes.data(), bytes.size(), 0);
    if (got < 0) return false;
    // The file may have shrunk since fstat, so the string is cut to what was read.
    bytes.resize(static_cast<std::size_t>(got));
    return true;
}

bool WriteAllAt(int fd, const char* data, std::size_t size, std::int64_t position) {
    std::size_t done = 0;
    int interrupted = 0;
    while (done < size) {
        const ssize_t put =
            ::pwrite(fd, data + done, size - done, static_cast<off_t>(position) + static_cast<off_t>(done));
        if (put < 0 && errno == EINTR && ++interrupted <= InterruptedCallRetries) continue;
        // A write of 0 bytes counts as a failure, since trying again might never end. What was
        // written before it stays in the file.
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Writes at the descriptor's own position and moves it, so successive calls append; WriteAllAt
// leaves that position alone.
bool WriteAll(int fd, const char* data, std::size_t size) {
    std::size_t done = 0;
    int interrupted = 0;
    while (done < size) {
        const ssize_t put = ::write(fd, data + done, size - done);
        if (put < 0 && errno == EINTR && ++interrupted <= InterruptedCallRetries) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Keeps the final slash so that a name can be appended directly: "data/x" gives "data/", a bare
// "x" gives "./".
std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

void SyncDirectoryOf(const std::string& path) {
    const int fd = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Only the folder of the target counts, so all targets in one folder share one lock.
std::string LockFilePath(const std::string& target) {
    return DirectoryOf(target) + std::string(LockFileName);
}

namespace {

// Open to exactly those who may write the folder: its owner, and its group
// or others where the folder lets them write.
mode_t LockFileMode(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return 0600;
    // A folder of mode 0755 gives 0600, 0775 gives 0660 and 0777 gives 0666.
    return 0600 | ((info.st_mode & S_IWGRP) != 0 ? 0060 : 0) | ((info.st_mode & S_IWOTH) != 0 ? 0006 : 0);
}

}  // namespace

int OpenLockFile(const std::string& path) {
    // O_NOFOLLOW makes a symbolic link fail with ELOOP, which WriterLock::Problem explains to the
    // user; O_NONBLOCK keeps the open from waiting on a pipe.
    constexpr int Flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    // Only a writer of the folder takes its locks: a user who may not write
    // it (who can only read the collection) never blocks one who may.
    if (::access(DirectoryOf(path).c_str(), W_OK) != 0) return -1;  // errno: EACCES, EROFS, ...
    int fd = RetryInterrupted([&] { return ::open(path.c_str(), O_RDWR | Flags); });
    // A writer of the folder whose lock file an older root save made root's.
    if (fd < 0 && errno == EACCES) fd = RetryInterrupted([&] { return ::open(path.c_str(), O_RDONLY | Flags); });
    if (fd < 0 && errno == ENOENT) {
        // O_EXCL lets just one writer create the file and set its mode. It starts at 0600 and is
        // widened by fchmod, which the umask does not cut.
        fd = RetryInterrupted([&] { return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | Flags, 0600); });
        struct stat folder {};
        if (fd >= 0 && ::stat(DirectoryOf(path).c_str(), &folder) == 0) {
            // Sharing is a courtesy: a lock file left with the user's own
            // mode or group still serves its writers.
            if (::fchmod(fd, LockFileMode(DirectoryOf(path))) == 0) SetOwnerAndGroup(fd, folder.st_uid, folder.st_gid);
        }
        // Another writer made it meanwhile: open theirs.
        if (fd < 0 && errno == EEXIST) return OpenLockFile(path);
    }
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // Saved because close may change errno, which the WriterLock constructor reads after a
        // failure.
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno != 0 ? errno : ENOTSUP;
        ::close(fd);
        errno = error;
        return -1;
    }
    // An older lock file readable by all (0644) let any reader flock it:
    // its owner, or root, narrows it to the folder's writers.
    const mode_t allowed = LockFileMode(DirectoryOf(path));
    // In a 0755 folder the allowed mode is 0600, so a 0644 file has the extra bits 0044 and is
    // narrowed. A file that merely lacks allowed bits is left as it is.
    if ((info.st_mode & 0777 & ~allowed) != 0 && (info.st_uid == ::geteuid() || ::geteuid() == 0))
        ::fchmod(fd, allowed);
    return fd;
}

bool SetOwnerAndGroup(int fd, uid_t owner, gid_t group) {
    if (::fchown(fd, owner, group) == 0) return true;
    // Giving a file to another owner needs privileges, so without them the group alone is tried;
    // -1 leaves the owner unchanged.
    return ::fchown(fd, static_cast<uid_t>(-1), group) == 0;
}

std::string WriterLock::Problem() const {
    if (IsHeld()) return {};
    if (timedOut_) return path_ + ": another program is writing the collection and holds this lock; try again";
    if (error_ == ELOOP) return path_ + ": the lock file is a symbolic link; remove it";
    if (error_ == EISDIR) return path_ + ": the lock file is a directory; remove it";
    return path_ + ": " + std::strerror(error_);
}

// Tries the lock at least once, even with a wait of zero. The flock belongs to this open of the
// file, so two WriterLock objects in one process exclude each other as well.
WriterLock::WriterLock(const std::string& target, std::chrono::milliseconds wait) : path_(LockFilePath(target)) {
    FileDescriptor file(OpenLockFile(path_));
    if (!file.IsOpen()) {
        error_ = errno;
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0) {
            file_ = std::move(file);
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            error_ = errno;
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            timedOut_ = true;
            return;
        }
        std::this_thread::sleep_for(LockRetryPause);
    }
}

WriterLock::~WriterLock() {
    // The lock file itself stays: were it removed, a waiting writer could lock the old inode while
    // another locks a new file. The explicit unlock also frees the lock when a forked child still
    // has the descriptor.
    if (file_.IsOpen()) ::flock(file_.get(), LOCK_UN);
}

void RemoveLeftovers(const std::string& target) {
    DIR* dir = ::opendir(DirectoryOf(target).c_str());
    if (dir == nullptr) return;
    // The names are collected first, so that nothing is removed from the folder while it is being
    // read.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    RemoveLeftovers(target, names);
}

// Takes bare entry names of the target's folder, not paths. The match is by name alone, so a
// temporary file still being written for this target would go too: call it only while no other
// replacement of the target is under way.
void RemoveLeftovers(const std::string& target, const std::vector<std::string>& hiddenNames) {
    const std::string directory = DirectoryOf(target);
    const std::string name = NameOf(target);
    for (const std::string& entry : hiddenNames)
        if (IsTemporaryOf(entry, name)) ::unlink((directory + entry).c_str());
}

FileReplacement::FileReplacement(std::string target, unsigned mode, ReplacementSync sync)
    : target_(std::move(target)), sync_(sync) {
    // The temporary file lies in the target's folder because rename and link cannot cross file
    // systems.
    const std::string prefix = DirectoryOf(target_) + "." + NameOf(target_) + ".";
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[TemporarySuffixDigits + 1];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
        std::string path = prefix + suffix;
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd >= 0) {
            file_ = FileDescriptor(fd);
            temporaryPath_ = std::move(path);
            return;
        }
        // Only a name already taken is worth another suffix. After any other error, or 16 taken
        // names, the file stays closed and Write, Finish and Commit return false.
        if (errno != EEXIST) return;
    }
}

FileReplacement::~FileReplacement() {
    file_.Close();
    if (!temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
}

bool FileReplacement::Write(const char* data, std::size_t size) {
    return file_.IsOpen() && WriteAll(file_.get(), data, size);
}

bool FileReplacement::WriteAt(const char* data, std::size_t size, std::int64_t position) {
    return file_.IsOpen() && WriteAllAt(file_.get(), data, size, position);
}

bool FileReplacement::Finish() {
    if (!file_.IsOpen()) return false;
    const bool synced = sync_ == ReplacementSync::LeftToTheKernel || ::fsync(file_.get()) == 0;
    // Close comes first in the condition, so the descriptor is closed even when the sync failed.
    finished_ = file_.Close() && synced;
    return finished_;
}

namespace {

std::atomic<std::uint64_t> committedReplacements{0};

}  // namespace

std::uint64_t CommittedReplacements() { return committedReplacements.load(); }

bool FileReplacement::CommitReplacing() { return Commit(true); }

bool FileReplacement::CommitCreating() { return Commit(false); }

// Works once: success or failure, the temporary name is gone afterwards, and a second call returns
// false.
bool FileReplacement::Commit(bool replace) {
    if (!finished_ || temporaryPath_.empty()) return false;
    bool committed = false;
    if (replace) {
        committed = ::rename(temporaryPath_.c_str(), target_.c_str()) == 0;
        if (committed) temporaryPath_.clear();
    } else {
        // Unlike rename, link fails with EEXIST when the target exists, so an existing file is
        // never overwritten. The contents then have two names until the temporary one is removed
        // below.
        committed = ::link(temporaryPath_.c_str(), target_.c_str()) == 0;
    }
    // The caller may ask errno why the commit failed.
    const int error = errno;
    if (!temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
    errno = error;
    if (committed) {
        ++committedReplacements;
        // Syncing the folder makes the new name itself last through a crash; Finish synced only
        // the contents.
        if (sync_ == ReplacementSync::Synced) SyncDirectoryOf(target_);
    }
    return committed;
}

}  // namespace karuno
