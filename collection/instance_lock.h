#pragma once
// One running program per collection.
//
// The program holds an flock on the hidden file ".karuno-running.lock" in
// the collection folder for as long as it runs; the kernel drops it when
// the process ends, however it ends. A second start that cannot reach the
// running copy (its socket could not be made or answered) still finds the
// lock and stops, so that two copies never work on one collection.

#include <string>

namespace karuno {

inline constexpr const char* InstanceLockName = ".karuno-running.lock";

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    enum class Outcome {
        Taken,        // this process now holds the collection
        HeldElsewhere,  // another process holds it
        NoLockFile,   // no lock file can be made there (a folder nobody may write)
    };
    // Takes the lock of `collectionDir` (ending with '/') without waiting.
    Outcome Take(const std::string& collectionDir);

private:
    int fd_ = -1;
};

}  // namespace karuno
