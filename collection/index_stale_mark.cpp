/*
 * Sets, reads and clears a small marker file whose content tells one setting from the next. A
 * refresh reads the token before it builds and hands it back to clear the mark, so a mark set
 * again in between has another token and survives. The comparison and the unlink are separate
 * steps, which is why clearing needs the writer lock.
 */
#include "collection/index_stale_mark.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "collection/categories.h"
#include "collection/file_replacement.h"

namespace karuno {

namespace {

constexpr std::size_t TokenBytes = 16;

}  // namespace

std::string IndexStaleMarkPath(const std::string& dataDir, int category) {
    return dataDir + "." + Categories[category].prefix + "IDX.stale";
}

bool SetIndexStaleMark(const std::string& dataDir, int category) {
    const std::string path = IndexStaleMarkPath(dataDir, category);
    std::random_device random;
    // Sixteen hex digits, the line feed and snprintf's NUL; the NUL is not written to the file,
    // and the reader stops before the line feed.
    char token[TokenBytes + 2];
    std::snprintf(token, sizeof token, "%08x%08x\n", static_cast<unsigned>(random()), static_cast<unsigned>(random()));
    RemoveLeftovers(path);
    FileReplacement out(path);
    return out.Write(token, TokenBytes + 1) && out.Finish() && out.CommitReplacing();
}

std::string IndexStaleMarkToken(const std::string& dataDir, int category) {
    FileDescriptor file(RetryInterrupted(
        [&] { return ::open(IndexStaleMarkPath(dataDir, category).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW); }));
    if (!file.IsOpen()) return {};
    char token[TokenBytes];
    const ssize_t got = ReadAllAt(file.get(), token, sizeof token, 0);
    // An empty mark, or one that opens but fails to read, gives "?", so it differs from the "" of
    // an absent one.
    return got > 0 ? std::string(token, static_cast<std::size_t>(got)) : std::string("?");
}

bool IndexStaleMarkSet(const std::string& dataDir, int category) {
    struct stat info {};
    const int result = RetryInterrupted([&] { return ::lstat(IndexStaleMarkPath(dataDir, category).c_str(), &info); });
    // Only a mark known to be absent leaves the index files trusted.
    return result == 0 || errno != ENOENT;
}

void ClearIndexStaleMark(const std::string& dataDir, int category, const std::string& token) {
    if (token != IndexStaleMarkToken(dataDir, category)) return;
    const std::string path = IndexStaleMarkPath(dataDir, category);
    if (::unlink(path.c_str()) == 0) SyncDirectoryOf(path);
}

}  // namespace karuno
