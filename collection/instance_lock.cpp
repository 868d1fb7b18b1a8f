/*
 * Holds a non-blocking exclusive flock through a descriptor kept open until the object is
 * destroyed.
 */
#include "collection/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "collection/file_replacement.h"

namespace karuno {

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

InstanceLock::Outcome InstanceLock::Take(const std::string& collectionDir) {
    // A second open of the file would conflict with this object's own flock and report
    // HeldElsewhere.
    if (fd_ >= 0) return Outcome::Taken;
    const std::string path = collectionDir + InstanceLockName;
    const int fd = OpenLockFile(path);
    if (fd < 0) return Outcome::NoLockFile;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Read before close, which may overwrite errno.
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? Outcome::HeldElsewhere : Outcome::NoLockFile;
    }
    fd_ = fd;
    return Outcome::Taken;
}

}  // namespace karuno
