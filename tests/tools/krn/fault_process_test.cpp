// krn as a process of its own under reads that fail in the kernel (injected
// with strace): a read that fails is never shown as the collection's
// contents, and one that a signal interrupted is made again.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/krn/krn_fixture.h"

namespace karuno::testing {
namespace {

struct Traced {
    int code = -1;  // -1: ended by a signal
    std::string out;
    std::string err;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs krn with `args`, under strace with `fault` (an inject= expression)
// when one is given, on the calls about `path` when that is given.
// A run still going after `seconds` (when given) is killed.
Traced RunKrn(const TempDir& scratch, const std::string& fault, const std::string& path,
              const std::vector<std::string>& args, int seconds = 0) {
    std::vector<std::string> argv;
    if (seconds > 0) argv = {"timeout", "-s", "KILL", std::to_string(seconds)};
    if (!fault.empty()) {
        argv.insert(argv.end(), {"strace", "-f", "-o", "/dev/null", "-E", "ASAN_OPTIONS=detect_leaks=0", "-e", "inject=" + fault});
        if (!path.empty()) argv.insert(argv.end(), {"-P", path});
    }
    argv.push_back(KRN_BINARY);
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string out = scratch.File("out"), err = scratch.File("err");
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> raw;
        for (const std::string& arg : argv) raw.push_back(const_cast<char*>(arg.c_str()));
        raw.push_back(nullptr);
        if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) ::_exit(126);
        ::execvp(raw[0], raw.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
}

bool StraceWorks(const TempDir& scratch) { return RunKrn(scratch, "", "", {"--version"}).code == 0 &&
                                                  std::system("strace -o /dev/null true 2>/dev/null") == 0; }

class KrnFaults : public KrnCollection {
protected:
    TempDir scratch;
};

TEST_F(KrnFaults, AFailedReadIsReportedAndAnInterruptedOneMadeAgain) {
    if (!StraceWorks(scratch)) GTEST_SKIP() << "strace cannot trace here";
    const std::string folder = dir.path().substr(0, dir.path().size() - 1);
    const std::string dataFile = dir.File("EIGA0001.KRN");
    struct Case {
        const char* what;
        std::vector<std::string> args;
    } commands[] = {
        {"list", {"list", dir.path(), "EIGA"}},
        {"grep", {"grep", dir.path(), "EIGA", "a"}},
    };
    for (const Case& command : commands) {
        SCOPED_TRACE(command.what);
        const Traced clean = RunKrn(scratch, "", "", command.args);
        ASSERT_LE(clean.code, 1) << clean.err;
        struct Fault {
            std::string inject, path;
            bool fails;
            const char* reason = "";
        } faults[] = {
            {"getdents64:error=EIO:when=1", folder, true, "Input/output error"},
            {"read:error=EIO:when=1", dataFile, true, "Input/output error"},
            {"openat:error=EACCES:when=1", dataFile, true, "Permission denied"},
            {"lseek:error=EIO:when=1+", dataFile, true, "Input/output error"},
            {"getdents64:error=EINTR:when=1", folder, false},
            {"read:error=EINTR:when=1", dataFile, false},
        };
        for (const Fault& fault : faults) {
            SCOPED_TRACE(fault.inject);
            const Traced run = RunKrn(scratch, fault.inject, fault.path, command.args);
            if (fault.fails) {
                EXPECT_EQ(run.code, 2) << run.err;
                // The file and the reason, from the search's message or
                // krn's own line.
                const std::string named = fault.path == folder ? dir.path() : fault.path;
                EXPECT_NE(run.err.find(named + ": " + fault.reason), std::string::npos) << run.err;
            } else {
                EXPECT_EQ(run.code, clean.code) << run.err;
                EXPECT_EQ(run.out, clean.out);
            }
        }
    }
}

// Standard output interrupted on every write: krn gives up after a bounded
// number of attempts and says so, rather than trying for ever.
TEST_F(KrnFaults, AnOutputInterruptedEveryTimeEnds) {
    if (!StraceWorks(scratch)) GTEST_SKIP() << "strace cannot trace here";
    const Traced run = RunKrn(scratch, "write:error=EINTR:when=1+", scratch.File("out"), {"list", dir.path(), "EIGA"}, 20);
    EXPECT_EQ(run.code, 2) << "-1: killed after 20 s";
    EXPECT_NE(run.err.find("cannot write output: Interrupted system call"), std::string::npos) << run.err;
}

// An index file the user cannot read is a stale one: the search reads the
// data files, says so, and exits by its hits (it exited 2 although the
// hits were complete).
TEST_F(KrnFaults, AnIndexFileThatCannotBeReadLeavesTheExitToTheHits) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    TempDir collection;
    WriteFileBytes(scratch.File("one.txt"), "料理\n肉\nC\n---\n");
    ASSERT_EQ(Krn({"pack", "COOK", scratch.File("one.txt"), "-o", collection.path()}).code, 0);
    ASSERT_EQ(Krn({"index", collection.path(), "set", "COOK", "名称"}).code, 0);
    std::filesystem::permissions(collection.path(), std::filesystem::perms(0755));
    std::filesystem::permissions(collection.File("COOKIDX1.KRN"), std::filesystem::perms::none);
    const int status = AsUnprivilegedUser([&] {
        ::setenv("KARUNO_NO_CACHE", "1", 1);
        const KrnResult search = Krn({"search", collection.path(), "COOK", "名称=料理"});
        const bool noted = search.err.find("COOKIDX1.KRN cannot be read") != std::string::npos;
        if (!(search.code == 0 && noted)) std::fprintf(stderr, "%s%s", search.out.c_str(), search.err.c_str());
        return search.code == 0 && noted ? 0 : 10 + search.code;
    });
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == CannotDropRights) GTEST_SKIP() << "cannot become nobody";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 + the search's exit code";
}

// A refresh that did not happen is never reported done: pack --append
// whose refresh cannot list the folder said "refreshed" with exit 0.
TEST_F(KrnFaults, ARefreshThatFailsIsNotReportedDone) {
    if (!StraceWorks(scratch)) GTEST_SKIP() << "strace cannot trace here";
    TempDir collection;
    WriteFileBytes(scratch.File("one.txt"), "料理\n肉\nC\n---\n");
    ASSERT_EQ(Krn({"pack", "COOK", scratch.File("one.txt"), "-o", collection.path()}).code, 0);
    ASSERT_EQ(Krn({"index", collection.path(), "set", "COOK", "名称"}).code, 0);
    // Listings fail from the first one after the records are added on: the
    // refresh's.
    const std::string dataFile = collection.File("COOK0000.KRN");
    const std::string before = ReadFileBytes(dataFile);
    Traced append;
    for (int from = 2; from < 40 && ReadFileBytes(dataFile) == before; ++from)
        append = RunKrn(scratch, "getdents64:error=ENOENT:when=" + std::to_string(from) + "+", "",
                        {"pack", "--append", "COOK", scratch.File("one.txt"), "-o", collection.path()});
    ASSERT_NE(ReadFileBytes(dataFile), before) << "the records never added";
    EXPECT_EQ(append.code, 2) << append.err;
    EXPECT_EQ(append.err.find("are refreshed"), std::string::npos) << append.err;
    EXPECT_NE(append.err.find("are not refreshed"), std::string::npos) << append.err;
    const KrnResult search = Krn({"search", "-v", collection.path(), "COOK", "名称=肉"});
    EXPECT_NE(search.err.find("through data files"), std::string::npos) << search.err;
}

// A standard error interrupted on every write ends krn's messages, never
// krn: grep, plain pack and an import hung there, writing a line for ever.
TEST_F(KrnFaults, AStandardErrorInterruptedEveryTimeEnds) {
    if (!StraceWorks(scratch)) GTEST_SKIP() << "strace cannot trace here";
    WriteFileBytes(scratch.File("one.txt"), "料理\n肉\nC\n---\n");
    WriteFileBytes(scratch.File("rows.csv"), "名称,分類,ＩＤ\n肉,主菜,C1\n");
    TempDir packed, imported;
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string made;  // a file the command makes, "" for none
    } cases[] = {
        {"grep", {"grep", "-v", dir.path(), "ZATU", "a"}, ""},
        {"pack", {"pack", "-v", "COOK", scratch.File("one.txt"), "-o", packed.path()}, packed.File("COOK0000.KRN")},
        {"import", {"import", "-v", "csv", scratch.File("rows.csv"), "COOK", "-o", imported.path()}, imported.File("COOK0000.KRN")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Traced run = RunKrn(scratch, "write:error=EINTR:when=1+", scratch.File("err"), c.args, 20);
        EXPECT_NE(run.code, -1) << "killed after 20 s";
        if (!c.made.empty()) {
            EXPECT_TRUE(std::filesystem::exists(c.made)) << run.code;
        }
    }
}

// A pack source, or the data file pack --append rewrites, whose read fails
// is refused with its name and the reason, never ended by an exception;
// one read that a signal interrupted is made again.
TEST_F(KrnFaults, AFileThatPackCannotReadIsReported) {
    if (!StraceWorks(scratch)) GTEST_SKIP() << "strace cannot trace here";
    const std::string source = scratch.File("one.txt");
    WriteFileBytes(source, "料理\n肉\nC\n---\n");
    struct Case {
        const char* inject;
        bool append;  // the fault on the data file of an append, else on the source
        int code;
    } cases[] = {{"read:error=EIO:when=1", false, 2},
                 {"read:error=EIO:when=1+", false, 2},
                 {"read:error=EINTR:when=1", false, 0},
                 {"read:error=EIO:when=1", true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inject);
        TempDir collection;
        const std::string dataFile = collection.File("COOK0000.KRN");
        std::vector<std::string> args = {"pack", "COOK", source, "-o", collection.path()};
        if (c.append) {
            ASSERT_EQ(Krn(args).code, 0);
            args.push_back("--append");
        }
        const std::string failing = c.append ? dataFile : source;
        const Traced run = RunKrn(scratch, c.inject, failing, args);
        EXPECT_EQ(run.code, c.code) << run.err;
        if (c.code == 2) {
            EXPECT_NE(run.err.find(failing + ": Input/output error"), std::string::npos) << run.err;
        }
        EXPECT_EQ(std::filesystem::exists(dataFile), c.code == 0 || c.append);
    }
}

// Records added into the newest data file leave the record count as it was.
// An append killed after it replaced the file, before its refresh of the
// index files ended, must leave them stale, never current and short of the
// new records.
TEST_F(KrnFaults, AnAppendKilledBeforeItsRefreshLeavesTheIndexFilesStale) {
    if (!StraceWorks(scratch)) GTEST_SKIP() << "strace cannot trace here";
    TempDir collection;
    std::string first, more;
    for (int n = 0; n < 50; ++n) first += "料理" + std::to_string(n) + "\n肉\nC" + std::to_string(n) + "\n---\n";
    for (int n = 0; n < 10; ++n) more += "追加" + std::to_string(n) + "\n肉\nA" + std::to_string(n) + "\n---\n";
    WriteFileBytes(scratch.File("first.txt"), first);
    WriteFileBytes(scratch.File("more.txt"), more);
    ASSERT_EQ(Krn({"pack", "COOK", scratch.File("first.txt"), "-o", collection.path()}).code, 0);
    ASSERT_EQ(Krn({"index", collection.path(), "set", "COOK", "名称"}).code, 0);

    // The first flock is the append's own, the second the history's; the
    // third one the refresh's.
    const Traced killed = RunKrn(scratch, "flock:signal=KILL:when=3", "",
                                 {"pack", "COOK", scratch.File("more.txt"), "-o", collection.path(), "--append"});
    ASSERT_EQ(killed.code, -1) << "not killed: " << killed.err;
    const KrnResult status = Krn({"index", collection.path(), "status"});
    EXPECT_NE(status.out.find("stale"), std::string::npos) << status.out;
    const KrnResult found = Krn({"search", "-v", collection.path(), "COOK", "名称=追加"});
    EXPECT_EQ(RowSerials(found.out).size(), 10u) << found.err;
    EXPECT_NE(found.err.find("through data files"), std::string::npos) << found.err;

    ASSERT_EQ(Krn({"index", collection.path(), "refresh", "COOK"}).code, 0);
    const KrnResult after = Krn({"search", "-v", collection.path(), "COOK", "名称=追加"});
    EXPECT_EQ(RowSerials(after.out).size(), 10u);
    EXPECT_NE(after.err.find("through index files"), std::string::npos) << after.err;
}

// Temporary files that killed packs left beside the data files are removed
// by the next pack of the category, under the writer lock.
TEST_F(KrnFaults, APackRemovesTheLeftoversOfKilledPacks) {
    TempDir collection;
    WriteFileBytes(scratch.File("one.txt"), "料理\n肉\nC\n---\n");
    for (const char* name : {".COOK0000.KRN.0badf00d", ".COOK0007.KRN.12345678", ".COOK0000.KRN.keep", ".EIGA0000.KRN.0badf00d"})
        WriteFileBytes(collection.File(name), "left");
    ASSERT_EQ(Krn({"pack", "COOK", scratch.File("one.txt"), "-o", collection.path()}).code, 0);
    std::vector<std::string> hidden;
    for (const auto& entry : std::filesystem::directory_iterator(collection.path()))
        if (entry.path().filename().string().front() == '.' && entry.path().filename() != ".karuno.lock")
            hidden.push_back(entry.path().filename().string());
    std::sort(hidden.begin(), hidden.end());
    EXPECT_EQ(hidden, (std::vector<std::string>{".COOK0000.KRN.keep", ".EIGA0000.KRN.0badf00d"}));
}

// A build whose lookup or size of a data file fails would give its records
// empty lines: it fails, and leaves no index file that looks current.
TEST_F(KrnFaults, ABuildThatCannotAskADataFileFails) {
    if (!StraceWorks(scratch)) GTEST_SKIP() << "strace cannot trace here";
    for (const char* fault : {"newfstatat:error=EIO:when=1+", "lseek:error=EIO:when=1+", "read:error=EIO:when=1"}) {
        SCOPED_TRACE(fault);
        const Traced run = RunKrn(scratch, fault, dir.File("EIGA0001.KRN"), {"index", dir.path(), "set", "EIGA", "題名"});
        EXPECT_EQ(run.code, 2) << run.err;
        const std::string status = Lines(Krn({"index", dir.path(), "status"}).out)[0];
        EXPECT_EQ(status.find("up to date"), std::string::npos) << status;
        ASSERT_EQ(Krn({"index", dir.path(), "set", "EIGA"}).code, 0);  // none left for the next case
    }
}

// A memo stored when standard output then cannot be closed: exit 2, but
// the message says the memo is stored, as it is.
TEST_F(KrnFaults, AnOutputThatCannotBeClosedSaysTheMemoIsStored) {
    if (!StraceWorks(scratch)) GTEST_SKIP() << "strace cannot trace here";
    const Traced run = RunKrn(scratch, "close:error=EIO", scratch.File("out"), {"memo", dir.path(), "EIGA", "0001", "kept"});
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("cannot write output: Input/output error; the command's changes to the collection are made"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Krn({"memo", dir.path(), "EIGA", "0001"}).out, "kept\n");
}

// A folder listing that fails is a failure (exit 2, the folder named),
// never an empty folder: the C library's readdir ends a listing silently
// where the kernel says ENOENT, which made grep exit 0 with 199 of 200
// hits and the note that the folder holds no collection files.
TEST_F(KrnFaults, AFailedListingIsAFailureNotAnEmptyFolder) {
    if (!StraceWorks(scratch)) GTEST_SKIP() << "strace cannot trace here";
    for (const char* error : {"ENOENT", "EIO"}) {
        SCOPED_TRACE(error);
        const Traced grep =
            RunKrn(scratch, std::string("getdents64:error=") + error + ":when=1+", "", {"grep", dir.path(), "ZATU", "a"});
        EXPECT_EQ(grep.code, 2) << grep.err;
        EXPECT_EQ(grep.err.find("holds no collection files"), std::string::npos) << grep.err;
        EXPECT_NE(grep.err.find(dir.path() + ": "), std::string::npos) << grep.err;
    }
}

// Special and endless files are refused with a message, never read for
// ever or into all memory: a data file that is a link to
// /proc/self/pagemap (a regular file by stat, of size 0, that reads on for
// gigabytes), and /dev/zero as the source of pack and import.
TEST_F(KrnFaults, SpecialAndEndlessFilesAreRefused) {
    TempDir collection, out;
    WriteFileBytes(scratch.File("one.txt"), "料理\n肉\nC\n---\n");
    ASSERT_EQ(Krn({"pack", "COOK", scratch.File("one.txt"), "-o", collection.path()}).code, 0);
    ASSERT_EQ(Krn({"index", collection.path(), "set", "COOK", "名称"}).code, 0);
    std::filesystem::create_symlink("/proc/self/pagemap", collection.File("COOK0001.KRN"));
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"grep", collection.path(), "COOK", "肉"}, "COOK0001.KRN: No such device"},
        {{"search", collection.path(), "COOK", "名称=肉"}, "COOK0001.KRN: No such device"},
        {{"index", collection.path(), "refresh", "COOK"}, "COOK0001.KRN: No such device"},
        {{"export", collection.path(), "COOK", "--format", "pack"}, "COOK0001.KRN"},
        {{"pack", "COOK", "/dev/zero", "-o", out.path()}, "/dev/zero: No such device"},
        {{"import", "csv", "/dev/zero", "COOK", "-o", out.path()}, "/dev/zero: No such device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const KrnResult run = Krn(c.args);
        EXPECT_EQ(run.code, 2) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

// A data file past what its offsets can address is refused with a message,
// never read whole into memory (a sparse file of 100 MB here).
TEST_F(KrnFaults, ADataFilePastTheFormatsSizeIsRefused) {
    TempDir collection;
    WriteFileBytes(scratch.File("one.txt"), "料理\n肉\nC\n---\n");
    WriteFileBytes(collection.File("COOK0000.KRN"), "");
    std::filesystem::resize_file(collection.File("COOK0000.KRN"), 100'100'000);
    const KrnResult append = Krn({"pack", "COOK", scratch.File("one.txt"), "-o", collection.path(), "--append"});
    EXPECT_EQ(append.code, 2);
    EXPECT_NE(append.err.find("COOK0000.KRN: File too large; nothing was written"), std::string::npos) << append.err;
    const KrnResult exported = Krn({"export", collection.path(), "COOK", "--format", "pack"});
    EXPECT_EQ(exported.code, 2);
    EXPECT_NE(exported.err.find("File too large"), std::string::npos) << exported.err;
}

// Index files are trusted only where the record of their build, kept in
// the collection folder, vouches for them and for the data files: data
// files swapped under them, a record deleted, damaged or made a link, and
// a copy of the folder (with or without its hidden files) all send the
// search to the data files, whatever the cache (another XDG_CACHE_HOME,
// KARUNO_NO_CACHE=1), and krn index status says why.
TEST_F(KrnFaults, IndexFilesAreTrustedOnlyWithTheRecordOfTheirBuild) {
    const char* before = std::getenv("XDG_CACHE_HOME");
    const std::string saved = before != nullptr ? before : "";
    ::setenv("XDG_CACHE_HOME", scratch.File("cache").c_str(), 1);
    ASSERT_EQ(Krn({"index", dir.path(), "set", "EIGA", "題名"}).code, 0);
    const auto eigaStatus = [](const std::string& folder) { return Lines(Krn({"index", folder, "status"}).out)[0]; };
    const auto way = [](const std::string& folder) {
        const KrnResult search = Krn({"search", "-v", folder, "EIGA", "題名=a"});
        return search.err.find("through data files") != std::string::npos ? "data files" : "index files";
    };
    EXPECT_EQ(eigaStatus(dir.path()), "映　画: EIGAIDX1.KRN(題名) EIGAIDX7.KRN(年) - up to date");
    EXPECT_STREQ(way(dir.path()), "index files");

    const std::string record = dir.File(".EIGA.index-record");
    const std::string kept = ReadFileBytes(record);
    const struct {
        const char* name;
        std::function<void()> change;
        const char* status;
    } cases[] = {
        {"the record deleted", [&] { std::filesystem::remove(record); }, "no record of their build vouches for them"},
        {"the record damaged", [&] { WriteFileBytes(record, kept.substr(0, kept.size() / 2) + "x\n"); },
         "no record of their build vouches for them"},
        {"the record a link to its copy",
         [&] {
             WriteFileBytes(scratch.File("record"), kept);
             std::filesystem::remove(record);
             std::filesystem::create_symlink(scratch.File("record"), record);
         },
         "no record of their build vouches for them"},
        {"two data files swapped",
         [&] {
             std::filesystem::rename(dir.File("EIGA0000.KRN"), dir.File("swap"));
             std::filesystem::rename(dir.File("EIGA0001.KRN"), dir.File("EIGA0000.KRN"));
             std::filesystem::rename(dir.File("swap"), dir.File("EIGA0001.KRN"));
         },
         "EIGA0000.KRN changed since they were built"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Krn({"index", dir.path(), "refresh", "EIGA"}).code, 0);
        ASSERT_NE(eigaStatus(dir.path()).find("up to date"), std::string::npos);
        c.change();
        for (const char* cache : {"", "other", "off"}) {
            SCOPED_TRACE(cache);
            if (std::string(cache) == "other") ::setenv("XDG_CACHE_HOME", scratch.File("other").c_str(), 1);
            if (std::string(cache) == "off") ::setenv("KARUNO_NO_CACHE", "1", 1);
            EXPECT_NE(eigaStatus(dir.path()).find(std::string("stale, refresh it (") + c.status), std::string::npos)
                << eigaStatus(dir.path());
            EXPECT_STREQ(way(dir.path()), "data files");
            ::setenv("XDG_CACHE_HOME", scratch.File("cache").c_str(), 1);
            ::unsetenv("KARUNO_NO_CACHE");
        }
    }

    // A copy, whole or without its hidden files: other inodes, or no record.
    ASSERT_EQ(Krn({"index", dir.path(), "refresh", "EIGA"}).code, 0);
    const std::string whole = scratch.File("whole"), plain = scratch.File("plain");
    std::filesystem::copy(dir.path(), whole, std::filesystem::copy_options::recursive);
    std::filesystem::create_directory(plain);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename().string()[0] != '.') std::filesystem::copy(entry.path(), plain + "/" + entry.path().filename().string());
    for (const std::string& copy : {whole, plain}) {
        SCOPED_TRACE(copy);
        EXPECT_NE(eigaStatus(copy).find("stale, refresh it"), std::string::npos) << eigaStatus(copy);
        EXPECT_STREQ(way(copy), "data files");
        ASSERT_EQ(Krn({"index", copy, "refresh", "EIGA"}).code, 0);
        EXPECT_NE(eigaStatus(copy).find("up to date"), std::string::npos) << eigaStatus(copy);
    }
    if (before != nullptr) {
        ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_CACHE_HOME");
    }
}

// Two plain packs at once: the second waits for the writer lock of the
// first, which a slow link keeps busy, instead of removing its temporary
// file in flight as a leftover (which lost the first one's records).
TEST_F(KrnFaults, TwoPacksAtOnceKeepEveryRecord) {
    if (!StraceWorks(scratch)) GTEST_SKIP() << "strace cannot trace here";
    const auto source = [&](const std::string& name, int records) {
        std::string text;
        for (int n = 0; n < records; ++n) text += name + std::to_string(n) + "\n肉\nC\n---\n";
        WriteFileBytes(scratch.File(name + ".txt"), text);
        return scratch.File(name + ".txt");
    };
    const std::string slowSource = source("slow", 120), quickSource = source("quick", 10);
    const std::string folder = scratch.File("packed/");
    std::filesystem::create_directory(folder);
    TempDir slowScratch, quickScratch;
    auto slow = std::async(std::launch::async, [&] {
        return RunKrn(slowScratch, "link:delay_enter=1500000", "", {"pack", "COOK", slowSource, "-o", folder}, 30);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Traced quick = RunKrn(quickScratch, "", "", {"pack", "COOK", quickSource, "-o", folder}, 30);
    const Traced first = slow.get();
    EXPECT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(quick.code, 0) << quick.err;
    EXPECT_EQ(Lines(Krn({"list", folder, "COOK"}).out).size(), 130u) << "every record of both";
}

// An import killed between the data files it puts in place lands whole at
// the next writer, from the commit's journal: the same import again finds
// every row there, once (the import used to add every row again). A
// commit journal whose temporary files are gone leaves nothing behind.
TEST_F(KrnFaults, AKilledImportIsFinishedByItsRetryWithoutDoubles) {
    if (!StraceWorks(scratch)) GTEST_SKIP() << "strace cannot trace here";
    std::string csv = "name,id,comment\n";
    for (int n = 0; n < 250; ++n) csv += "料理" + std::to_string(n) + ",C" + std::to_string(n) + ",c\n";
    WriteFileBytes(scratch.File("rows.csv"), csv);
    const std::string folder = scratch.File("imported/");
    const std::vector<std::string> import = {"import", "csv", scratch.File("rows.csv"), "COOK", "-o", folder};
    const Traced killed = RunKrn(scratch, "link:signal=KILL:when=2", "", import, 30);
    EXPECT_EQ(killed.code, -1) << "killed at its second data file";
    EXPECT_EQ(Lines(Krn({"list", folder, "COOK"}).out).size(), 100u) << "the first file was in place";
    const KrnResult retry = Krn(import);
    ASSERT_EQ(retry.code, 0) << retry.err;
    EXPECT_NE(retry.err.find("0 new, 250 the same"), std::string::npos) << "the journal finished the commit\n"
                                                                          << retry.err;
    EXPECT_FALSE(std::filesystem::exists(folder + ".COOK.commit"));
    EXPECT_EQ(Lines(Krn({"list", folder, "COOK"}).out).size(), 250u);
    EXPECT_EQ(Krn(import).out, "") << "a third run adds nothing";
    EXPECT_EQ(Lines(Krn({"list", folder, "COOK"}).out).size(), 250u);
}

}  // namespace
}  // namespace karuno::testing
