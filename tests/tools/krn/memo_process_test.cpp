// krn memo as a process of its own, under faults that only a real process
// meets: a file-size limit, and reads that fail in the kernel (injected
// with strace).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "collection/memo_store.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/krn/krn_fixture.h"

namespace karuno::testing {
namespace {

std::string KrnBuilt() { return KRN_BINARY; }

struct Outcome {
    bool exited = false;  // false: ended by a signal
    int code = -1;
};

// Runs `argv` with its output thrown away, under a file-size limit when one
// is given (SIGXFSZ left as the child gets it).
Outcome RunProcess(const std::vector<std::string>& argv, std::optional<rlim_t> fileSizeLimit = std::nullopt) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (fileSizeLimit) {
            rlimit limit{*fileSizeLimit, *fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        // The child's output is of no interest.
        if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

class KrnMemoProcess : public KrnCollection {
protected:
    std::string MemoPath() const { return dir.File("EIGAMEMO.KRN"); }
    void Store(const std::string& record, const std::string& memo) {
        ASSERT_EQ(Krn({"memo", dir.path(), "EIGA", record, memo}).code, 0);
    }
    std::string Memo(const std::string& record) const {
        std::string out = Krn({"memo", dir.path(), "EIGA", record}).out;
        if (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    // The names in the collection folder that are neither data files nor
    // the writers' lock: the memo file and any temporary file left.
    std::vector<std::string> OtherNames() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename();
            if (name.find("MEMO") != std::string::npos) names.push_back(name);
        }
        return names;
    }
};

TEST_F(KrnMemoProcess, AWritePastAFileSizeLimitIsReportedAndLeavesNoTemporaryFile) {
    Store("0001", "one");
    const std::string before = ReadFileBytes(MemoPath());
    // The save writes a whole new file of 13000 bytes: past the limit.
    const Outcome outcome = RunProcess({KrnBuilt(), "memo", dir.path(), "EIGA", "0101", "two"}, 10000);
    EXPECT_TRUE(outcome.exited) << "krn died by SIGXFSZ";
    EXPECT_NE(outcome.code, 0);
    EXPECT_EQ(ReadFileBytes(MemoPath()), before);
    EXPECT_EQ(OtherNames(), std::vector<std::string>{"EIGAMEMO.KRN"});
}

// Reads of the memo file that fail with EIO, the n-th one (or every one
// from the first on): a store reads the file only under the writer lock,
// so a failed read refuses the save, and nothing is written.
TEST_F(KrnMemoProcess, AFailedReadNeverErasesMemos) {
    if (RunProcess({"strace", "-o", "/dev/null", "true"}).code != 0) GTEST_SKIP() << "strace cannot trace here";
    Store("0001", "one");
    Store("0102", "two");
    Store("0003", "three");
    struct Case {
        const char* when;  // which reads of the memo file fail
        bool saved;
    } cases[] = {
        {"1", false},  // the save's own read
        {"2", true},   // after the save's read
        {"1+", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("failing reads: ") + c.when);
        const std::string before = ReadFileBytes(MemoPath());
        // LeakSanitizer cannot run under ptrace and would fail a sanitized krn.
        const Outcome outcome = RunProcess({"strace", "-o", "/dev/null", "-E", "ASAN_OPTIONS=detect_leaks=0", "-P",
                                            MemoPath(), "-e", "trace=pread64", "-e",
                                            std::string("inject=pread64:error=EIO:when=") + c.when, KrnBuilt(),
                                            "memo", dir.path(), "EIGA", "0004", std::string("four ") + c.when});
        ASSERT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.code == 0, c.saved);
        EXPECT_EQ(Memo("0001"), "one");
        EXPECT_EQ(Memo("0102"), "two");
        EXPECT_EQ(Memo("0003"), "three");
        if (c.saved) {
            EXPECT_EQ(Memo("0004"), std::string("four ") + c.when);
        } else {
            EXPECT_EQ(ReadFileBytes(MemoPath()), before);
        }
        EXPECT_EQ(OtherNames(), std::vector<std::string>{"EIGAMEMO.KRN"});
    }
}

// A memo is stored with one listing of the collection folder, the one
// under the writer lock, whether the memo file is there yet or not; a
// memo is read with none when the memo file has its own spelling; a
// search of every category lists it once, not once a category.
TEST_F(KrnMemoProcess, TheFolderIsListedOnceAtMost) {
    if (RunProcess({"strace", "-o", "/dev/null", "true"}).code != 0) GTEST_SKIP() << "strace cannot trace here";
    const TempDir scratch;
    const std::string trace = scratch.File("trace");
    const auto listings = [&](const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"strace", "-f", "-o", trace, "-E", "ASAN_OPTIONS=detect_leaks=0", "-e",
                                         "trace=getdents64", "-P", dir.path().substr(0, dir.path().size() - 1),
                                         KrnBuilt()};
        argv.insert(argv.end(), args.begin(), args.end());
        EXPECT_LE(RunProcess(argv).code, 1);  // 1: nothing found
        // Each listing ends with a read of the folder that finds no more.
        int ends = 0;
        for (const std::string& line : Lines(ReadFileBytes(trace))) ends += line.ends_with(" = 0");
        return ends;
    };
    EXPECT_EQ(listings({"memo", dir.path(), "EIGA", "0001", "first"}), 1);  // no memo file yet
    EXPECT_EQ(listings({"memo", dir.path(), "EIGA", "0102", "second"}), 1);
    EXPECT_EQ(listings({"memo", dir.path(), "EIGA", "0102"}), 0);
    EXPECT_EQ(listings({"grep", dir.path(), "ALL", "a", "--count"}), 1);
    EXPECT_EQ(listings({"search", dir.path(), "ALL", "0=a", "--count"}), 1);
    EXPECT_EQ(Memo("0001"), "first");
    EXPECT_EQ(Memo("0102"), "second");
}

// Lookups of the memo file that fail in the kernel: a name that cannot be
// looked up, or an open that says the file is gone while the folder holds
// it, must never be taken for a collection without memos; calls that are
// interrupted on every try end in a refusal, not a hang.
TEST_F(KrnMemoProcess, AFailedLookupNeverErasesMemos) {
    if (RunProcess({"strace", "-o", "/dev/null", "true"}).code != 0) GTEST_SKIP() << "strace cannot trace here";
    Store("0001", "one");
    Store("0102", "two");
    const std::string before = ReadFileBytes(MemoPath());
    for (const char* fault : {"newfstatat:error=EIO:when=1+", "openat:error=ENOENT:when=1+", "openat:error=EIO:when=1+",
                              "newfstatat:error=EINTR:when=1+", "pread64:error=EINTR:when=1+"}) {
        SCOPED_TRACE(fault);
        const Outcome outcome =
            RunProcess({"strace", "-f", "-o", "/dev/null", "-E", "ASAN_OPTIONS=detect_leaks=0", "-P", MemoPath(), "-e",
                        std::string("inject=") + fault, KrnBuilt(), "memo", dir.path(), "EIGA", "0004", "four"});
        ASSERT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.code, 2);
        EXPECT_EQ(ReadFileBytes(MemoPath()), before);
        EXPECT_EQ(OtherNames(), std::vector<std::string>{"EIGAMEMO.KRN"});
    }
}

// A collection of another user, where root saved a memo after the lock
// file was removed: the owner's next saves still work, and the memo file
// is still the owner's.
TEST_F(KrnMemoProcess, ARootSaveLeavesTheCollectionToItsOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
    if (RunProcess({"setpriv", "--reuid", "65534", "--regid", "65534", "--clear-groups", "true"}).code != 0)
        GTEST_SKIP() << "setpriv cannot change users here";
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
        ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(dir.path().c_str(), 65534, 65534), 0);
    const auto asOwner = [&](const std::string& record, const std::string& memo) {
        return RunProcess({"setpriv", "--reuid", "65534", "--regid", "65534", "--clear-groups", KrnBuilt(), "memo",
                           dir.path(), "EIGA", record, memo});
    };
    EXPECT_EQ(asOwner("0001", "owner").code, 0);
    std::filesystem::remove(LockFilePath(dir.path()));
    Store("0002", "root");
    const Outcome later = asOwner("0003", "owner again");
    EXPECT_EQ(later.code, 0);
    struct stat info {};
    ASSERT_EQ(::stat(MemoPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(Memo("0001"), "owner");
    EXPECT_EQ(Memo("0002"), "root");
    EXPECT_EQ(Memo("0003"), "owner again");

    // A first memo file made by root is the folder owner's too.
    std::filesystem::remove(MemoPath());
    std::filesystem::remove(LockFilePath(dir.path()));
    Store("0004", "root first");
    EXPECT_EQ(asOwner("0005", "owner after").code, 0);
    EXPECT_EQ(Memo("0004"), "root first");
    EXPECT_EQ(Memo("0005"), "owner after");
}

}  // namespace
}  // namespace karuno::testing
