#include "collection/instance_lock.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace karuno {
namespace {

using testing::TempDir;

// flock locks belong to open files, so a second lock in this very process
// meets the first one as another copy would.
TEST(InstanceLock, OneHolderPerCollectionUntilItEnds) {
    TempDir dir;
    TempDir other;
    {
        InstanceLock first;
        ASSERT_EQ(first.Take(dir.path()), InstanceLock::Outcome::Taken);
        EXPECT_TRUE(std::filesystem::exists(dir.File(InstanceLockName)));
        InstanceLock second;
        EXPECT_EQ(second.Take(dir.path()), InstanceLock::Outcome::HeldElsewhere);
        InstanceLock elsewhere;
        EXPECT_EQ(elsewhere.Take(other.path()), InstanceLock::Outcome::Taken) << "another collection is free";
    }
    InstanceLock after;
    EXPECT_EQ(after.Take(dir.path()), InstanceLock::Outcome::Taken) << "the lock ends with its holder";
    InstanceLock nowhere;
    EXPECT_EQ(nowhere.Take("/proc/"), InstanceLock::Outcome::NoLockFile);
}

// A link in the lock file's place is neither followed nor made into a file.
TEST(InstanceLock, ALinkInThePlaceOfTheLockIsNotFollowed) {
    TempDir dir;
    std::filesystem::create_symlink(dir.File("made"), dir.File(InstanceLockName));
    InstanceLock lock;
    EXPECT_EQ(lock.Take(dir.path()), InstanceLock::Outcome::NoLockFile);
    EXPECT_FALSE(std::filesystem::exists(dir.File("made")));
}

}  // namespace
}  // namespace karuno
