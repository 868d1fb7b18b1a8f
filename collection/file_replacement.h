#pragma once
// Replacing a collection file safely, the one way every writer of the
// collection uses (the memo store, the index builder, krn pack):
//
//   WriterLock          an flock on the hidden lock file ".karuno.lock" of
//                       the collection directory; every writer of a memo or
//                       index file takes it before it reads what it will
//                       change. The kernel drops it with the process, so a
//                       killed writer leaves nothing that blocks the next
//                       one. Taking it waits a bounded time, never forever.
//   RemoveLeftovers     under the lock: the temporary files that earlier
//                       writers left when they were killed (".NAME.1f3a9c02").
//   FileReplacement     a new temporary file beside the target, written with
//                       loops that carry on after short writes and EINTR,
//                       then synced and committed: renamed over the target,
//                       or linked to its name where nothing may be replaced.
//                       Until the commit the target is untouched; a
//                       replacement that is not committed removes its file.
//
// After any failure, crash or kill the target is exactly as before or
// exactly as after. A hidden name is never taken for a collection file by
// the scan or by any lookup.

#include <sys/types.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace karuno {

// A file descriptor closed when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            Close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    // Gives the descriptor up to the caller, who closes it.
    int Release() { return std::exchange(fd_, -1); }
    // Closes now, reporting whether the close succeeded.
    bool Close();

private:
    int fd_;
};

// How often a system call that a signal interrupted (EINTR) is made again
// before the interruption counts as its failure.
inline constexpr int InterruptedCallRetries = 100;

// Makes `call` (a system call returning -1 on failure) again while it fails
// with EINTR, at most InterruptedCallRetries times; its last result.
template <typename Call>
auto RetryInterrupted(Call call) {
    auto result = call();
    for (int retry = 0; retry < InterruptedCallRetries && result == -1 && errno == EINTR; ++retry) result = call();
    return result;
}

// Reads up to `size` bytes at `position`, carrying on after short reads and
// EINTR; the bytes read (fewer only at the end of the file), or -1.
ssize_t ReadAllAt(int fd, char* data, std::size_t size, std::int64_t position);
// The first `max` bytes of the file (fewer when it is shorter) into
// `bytes`; false, with errno set, when the read fails.
bool ReadFileStart(int fd, std::size_t max, std::string& bytes);
// Writes all `size` bytes at `position` (or at the file offset, for
// WriteAll); false when the disk took fewer.
bool WriteAllAt(int fd, const char* data, std::size_t size, std::int64_t position);
bool WriteAll(int fd, const char* data, std::size_t size);

// The directory part of `path` with its '/', or "./" for a bare name.
std::string DirectoryOf(const std::string& path);

// Syncs the directory that holds `path` (a file, or a directory ending in
// '/'). Some file systems cannot sync a directory; the rename or link has
// been made either way, so that is no failure.
void SyncDirectoryOf(const std::string& path);

inline constexpr std::chrono::milliseconds WriterLockWait{5000};

// The exclusive lock of the writers of the files in one directory, held
// while it lives. It is taken anew for each file that is written, never
// while another one is held.
class WriterLock {
public:
    // Takes the lock of the directory of `target`, trying for at most
    // `wait`; IsHeld() is false when it could not (held too long elsewhere,
    // or no lock file can be made there).
    explicit WriterLock(const std::string& target, std::chrono::milliseconds wait = WriterLockWait);
    // Unlocks before the lock file is closed: the lock goes even where the
    // close fails.
    ~WriterLock();
    WriterLock(WriterLock&&) = default;
    WriterLock& operator=(WriterLock&&) = default;
    bool IsHeld() const { return file_.IsOpen(); }
    // Not held because another writer held it for the whole wait.
    bool TimedOut() const { return timedOut_; }
    // Why it is not held, for the user: the lock file and what is wrong
    // with it, or that another program holds it.
    std::string Problem() const;

private:
    std::string path_;
    FileDescriptor file_;
    bool timedOut_ = false;
    int error_ = 0;  // errno of the failure, when not timed out
};

// The lock file of the directory of `target`.
std::string LockFilePath(const std::string& target);

// Opens (or creates) the lock file `path` for flock, never through a link:
// a link, a directory or anything else that is no regular file in its
// place fails (errno ELOOP, EISDIR or ENOTSUP). Only a user who may write
// the folder opens it (EACCES otherwise), so that no reader can hold a
// writer's lock. A lock file such a writer may not write (one an older
// save by root left) is opened read-only, which flock takes as well. A new
// lock file is 0600, readable and writable by the group (and others) only
// where the folder is writable by them, and given the folder's owner and
// group where the user may.
int OpenLockFile(const std::string& path);

// Gives the open file `fd` the owner and group `owner` and `group` where
// the user may (root), else the group alone (one the user is in). True
// when the file has that group afterwards; false leaves the file the
// user's own, which is still theirs to read and write.
bool SetOwnerAndGroup(int fd, uid_t owner, gid_t group);


// Removes the temporary files of `target` that killed writers left behind.
// Only under the target's WriterLock, where no other writer's temporary
// file can be in use.
void RemoveLeftovers(const std::string& target);
// The same among `hiddenNames`, the dot-file names of the target's directory
// as a caller has read them (CollectionListing): no listing of its own.
void RemoveLeftovers(const std::string& target, const std::vector<std::string>& hiddenNames);

// How many replacements this process has committed: whether a command
// changed any file, for the report of a failure after it.
std::uint64_t CommittedReplacements();

// Whether a replacement is synced to the disk (the file before it is
// renamed over the target, and the folder after), or left to the kernel:
// only for a cache whose reader checks every byte it trusts, where a crash
// costs no more than making the cache again.
enum class ReplacementSync { Synced, LeftToTheKernel };

class FileReplacement {
public:
    // Creates the temporary file beside `target` (a new, empty file, named
    // ".NAME." and eight hex digits, created exclusively with a fresh name
    // as mkstemp does, but with the permissions a new file of the user gets).
    // `mode`, as open(2) takes it, is what the user's umask then narrows.
    explicit FileReplacement(std::string target, unsigned mode = 0666,
                             ReplacementSync sync = ReplacementSync::Synced);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    bool IsOpen() const { return file_.IsOpen(); }
    int fd() const { return file_.get(); }
    const std::string& TemporaryPath() const { return temporaryPath_; }

    bool Write(const char* data, std::size_t size);  // at the end of what was written
    bool WriteAt(const char* data, std::size_t size, std::int64_t position);

    // Syncs (when Synced) and closes the temporary file; false when the
    // disk did not take it all. The temporary file stays until a commit or the destructor.
    bool Finish();
    // Renames the finished file over the target.
    bool CommitReplacing();
    // Links the finished file to the target's name, which fails when that
    // name exists (also when it appeared meanwhile).
    bool CommitCreating();

private:
    bool Commit(bool replace);

    std::string target_;
    std::string temporaryPath_;
    FileDescriptor file_;
    bool finished_ = false;
    ReplacementSync sync_;
};

}  // namespace karuno
