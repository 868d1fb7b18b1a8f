#include "collection/instance_lock.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "collection/file_replacement.h"
#include "tests/support/child_process.h"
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
        EXPECT_TRUE(std::filesystem::exists(dir.File(InstanceLock::FileName())));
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
    std::filesystem::create_symlink(dir.File("made"), dir.File(InstanceLock::FileName()));
    InstanceLock lock;
    EXPECT_EQ(lock.Take(dir.path()), InstanceLock::Outcome::NoLockFile);
    EXPECT_FALSE(std::filesystem::exists(dir.File("made")));
}

// Locks belong to the writers of the folder. A user who may only read the
// collection (nobody, here, in root's 0755 folder) can neither take the
// writer's lock nor the running copy's, nor open a lock file to flock it
// as flock(1) would, whether the lock file is new (0600) or an older one
// left 0644 (a writer's next lock makes it private); a lock file is shared
// with exactly those who may write the folder.
TEST(WriterLock, OnlyThoseWhoMayWriteTheFolderTakeItsLocks) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    for (const mode_t folderMode : {0755, 0775, 0777}) {
        SCOPED_TRACE(folderMode);
        TempDir dir;
        ::chmod(dir.path().c_str(), folderMode);
        { const WriterLock lock(dir.File("EIGAMEMO.KRN")); ASSERT_TRUE(lock.IsHeld()); }
        struct stat info {};
        ASSERT_EQ(::stat(LockFilePath(dir.path()).c_str(), &info), 0);
        const mode_t shared = ((folderMode & 020) != 0 ? 060 : 0) | ((folderMode & 02) != 0 ? 06 : 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u | shared);
        const bool othersWrite = (folderMode & 02) != 0;
        for (const mode_t lockMode : {static_cast<mode_t>(info.st_mode & 0777), static_cast<mode_t>(0644)}) {
            ::chmod(LockFilePath(dir.path()).c_str(), lockMode);
            { const WriterLock lock(dir.File("EIGAMEMO.KRN")); ASSERT_TRUE(lock.IsHeld()); }  // a writer's next save
            const int status = testing::AsUnprivilegedUser([&] {
                const WriterLock lock(dir.File("EIGAMEMO.KRN"), std::chrono::milliseconds(0));
                InstanceLock instance;
                const bool instanceTaken = instance.Take(dir.path()) == InstanceLock::Outcome::Taken;
                const int fd = ::open(LockFilePath(dir.path()).c_str(), O_RDONLY);
                const bool flocked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
                return (lock.IsHeld() ? 1 : 0) | (instanceTaken ? 2 : 0) | (flocked && !othersWrite ? 4 : 0);
            });
            ASSERT_TRUE(WIFEXITED(status));
            if (WEXITSTATUS(status) == testing::CannotDropRights) GTEST_SKIP() << "cannot become nobody";
            EXPECT_EQ(WEXITSTATUS(status), othersWrite ? 3 : 0) << std::oct << lockMode;
        }
    }
}

}  // namespace
}  // namespace karuno
