#pragma once
// One running program per collection and user, where the session bus
// cannot tell (no bus).
//
// The program holds an flock on the hidden file ".karuno-running-UID.lock"
// in the collection folder for as long as it runs; the kernel drops it when
// the process ends, however it ends. A second start of the same user that
// cannot reach the running copy still finds the lock and stops, so that
// two of the user's copies never work on one collection. Only a user who
// may write the folder takes it (collection/file_replacement.h), and only
// a lock file of the user's own counts: another user can neither hold it
// nor plant one that stops the program.

#include <string>

namespace karuno {

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    enum class Outcome {
        Taken,        // this process now holds the collection
        HeldElsewhere,  // another process holds it
        NoLockFile,   // no lock file can be made there (a folder the user may not write)
        NotOwn,       // the lock file there is another user's: not taken
    };
    // The lock file's name for this user.
    static std::string FileName();
    // Takes the lock of `collectionDir` (ending with '/') without waiting.
    Outcome Take(const std::string& collectionDir);

private:
    int fd_ = -1;
};

}  // namespace karuno
