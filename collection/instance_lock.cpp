/*
 * Holds a non-blocking flock through the descriptor in fd_, which stays open from a successful
 * Take until the object is destroyed.
 */
#include "collection/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "collection/file_replacement.h"

namespace karuno {

std::string InstanceLock::FileName() { return ".karuno-running-" + std::to_string(::geteuid()) + ".lock"; }

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

InstanceLock::Outcome InstanceLock::Take(const std::string& collectionDir) {
    if (fd_ >= 0) return Outcome::Taken;
    const std::string path = collectionDir + FileName();
    const int fd = OpenLockFile(path);
    if (fd < 0) return Outcome::NoLockFile;
    struct stat info {};
    // Checked on the open descriptor, not the path, so renaming another file into place cannot
    // alter the answer.
    if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid()) {
        ::close(fd);
        return Outcome::NotOwn;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Read errno before close, which may overwrite it; only EWOULDBLOCK means another holder.
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? Outcome::HeldElsewhere : Outcome::NoLockFile;
    }
    fd_ = fd;
    return Outcome::Taken;
}

}  // namespace karuno
