#include "collection/change_history.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "collection/cache_home.h"
#include "collection/collection_home.h"
#include "collection/data_file.h"
#include "collection/file_replacement.h"
#include "collection/state_home.h"

namespace karuno {

namespace {

constexpr std::string_view FirstLine = "karuno history 1\n";
constexpr std::string_view FolderTag = "folder ";
constexpr std::string_view EntryTag = "entry ";
// The most a journal is read: the bound and one entry of the largest size.
constexpr std::int64_t JournalReadMax = HistoryMaxBytes + 2 * WindowSize;

const char* KindName(HistoryKind kind) { return kind == HistoryKind::Memo ? "memo" : "record"; }

int CategoryOfPrefix(std::string_view prefix) {
    for (int c = 0; c < CategoryTotal; ++c)
        if (prefix == Categories[c].prefix) return c;
    return -1;
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// The words of an entry line.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        words.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// The entries of a journal's bytes, up to the first damaged one; `good`
// is where the bytes that read well end (0 when even the first lines do not).
std::vector<HistoryEntry> ParseJournal(std::string_view bytes, std::size_t& good) {
    std::vector<HistoryEntry> entries;
    good = 0;
    if (!bytes.starts_with(FirstLine)) return entries;
    std::size_t at = FirstLine.size();
    const std::size_t folderEnd = bytes.find('\n', at);
    if (folderEnd == std::string_view::npos || !bytes.substr(at).starts_with(FolderTag)) return entries;
    at = folderEnd + 1;
    good = at;
    while (at < bytes.size()) {
        const std::size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos) break;
        const std::vector<std::string_view> words = Words(bytes.substr(at, end - at));
        HistoryEntry entry;
        int file = 0, slot = 0;
        std::size_t size = 0;
        if (words.size() != 7 || words[0] != EntryTag.substr(0, 5) || !ParseNumber(words[1], entry.id) ||
            !ParseNumber(words[2], entry.time) || (words[3] != "record" && words[3] != "memo") ||
            words[5].size() != 4 || !ParseNumber(words[5].substr(0, 2), file) ||
            !ParseNumber(words[5].substr(2), slot) || !ParseNumber(words[6], size) ||
            size >= static_cast<std::size_t>(WindowSize))
            break;
        entry.kind = words[3] == "memo" ? HistoryKind::Memo : HistoryKind::Record;
        entry.category = CategoryOfPrefix(words[4]);
        if (entry.category < 0 || file >= FilesPerCategory || slot >= SlotsPerFile) break;
        entry.ref = {static_cast<std::uint8_t>(file), static_cast<std::uint8_t>(slot)};
        const std::size_t textStart = end + 1;
        if (textStart + size >= bytes.size() || bytes[textStart + size] != '\n') break;
        if (!entries.empty() && entry.id <= entries.back().id) break;
        entry.text = std::string(bytes.substr(textStart, size));
        entries.push_back(std::move(entry));
        at = textStart + size + 1;
        good = at;
    }
    return entries;
}

std::string JournalHead(const std::string& folder) { return std::string(FirstLine) + std::string(FolderTag) + folder + "\n"; }

std::string Serialize(const std::vector<HistoryEntry>& entries, std::size_t first) {
    std::string out;
    for (std::size_t k = first; k < entries.size(); ++k) {
        const HistoryEntry& e = entries[k];
        char head[128];
        std::snprintf(head, sizeof head, "entry %llu %lld %s %s %02d%02d %zu\n", static_cast<unsigned long long>(e.id),
                      static_cast<long long>(e.time), KindName(e.kind), Categories[e.category].prefix, e.ref.fileNumber,
                      e.ref.slot, e.text.size());
        out.append(head).append(e.text).push_back('\n');
    }
    return out;
}

std::size_t EntryBytes(const HistoryEntry& e) { return 48 + e.text.size(); }

// Opens the journal (creating it 0600 with `create`); -1 with `problem`
// set when it is there but not a private file of this user, or cannot be
// opened (ENOENT without `create`: no journal, no problem).
int OpenJournal(const std::string& path, bool create, std::string& problem) {
    const int flags = (create ? O_RDWR | O_CREAT : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC;
    const int fd = RetryInterrupted([&] { return ::open(path.c_str(), flags, 0600); });
    if (fd < 0) {
        if (errno != ENOENT || create) problem = path + ": " + std::strerror(errno);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !IsPrivate(info)) {
        ::close(fd);
        problem = path + ": the history journal is not a private file of this user; it is left alone";
        return -1;
    }
    return fd;
}

// Opens the journal and takes its own lock (an flock on it, so that the
// writers of other collections never wait for this one), for at most
// WriterLockWait. A journal that a writer replaced (pruned) while this one
// waited is opened again: the lock is only good on the file at the path.
FileDescriptor LockJournal(const std::string& path, std::string& problem) {
    const auto deadline = std::chrono::steady_clock::now() + WriterLockWait;
    for (;;) {
        FileDescriptor file(OpenJournal(path, true, problem));
        if (!file.IsOpen()) return file;
        if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0) {
            struct stat held {}, named {};
            if (::fstat(file.get(), &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
                held.st_dev == named.st_dev)
                return file;
            continue;  // replaced meanwhile
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            problem = path + ": " + std::strerror(errno);
            return FileDescriptor();
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            problem = path + ": another program holds the history journal; no history was kept of this change";
            return FileDescriptor();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The journal's bytes, at most JournalReadMax; false with `problem` set.
bool ReadJournalBytes(int fd, const std::string& path, std::string& bytes, std::string& problem) {
    if (ReadFileStart(fd, JournalReadMax, bytes)) return true;
    problem = path + ": " + std::strerror(errno);
    return false;
}

}  // namespace

std::optional<std::string> HistoryJournalPath(const std::string& dataDir) {
    const std::optional<std::string> home = KarunoStateHome();
    if (!home) return std::nullopt;
    return *home + "history/" + CollectionKey(dataDir) + ".journal";
}

std::optional<std::vector<std::uint64_t>> KeepEarlierVersions(const std::string& dataDir,
                                                              std::vector<HistoryEntry> entries,
                                                              std::string& problem) {
    const std::optional<std::string> path = HistoryJournalPath(dataDir);
    if (!path) {
        problem = "no history is kept: neither XDG_STATE_HOME nor HOME is an absolute path";
        return std::nullopt;
    }
    if (!PrivateFolder(DirectoryOf(*path), problem)) return std::nullopt;
    FileDescriptor file(LockJournal(*path, problem));
    if (!file.IsOpen()) return std::nullopt;
    RemoveLeftovers(*path);
    std::string bytes;
    if (!ReadJournalBytes(file.get(), *path, bytes, problem)) return std::nullopt;
    std::size_t good = 0;
    std::vector<HistoryEntry> journal = ParseJournal(bytes, good);

    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch()).count();
    std::uint64_t id = journal.empty() ? 0 : journal.back().id;
    std::vector<std::uint64_t> ids;
    const std::size_t firstNew = journal.size();
    for (HistoryEntry& entry : entries) {
        entry.id = ++id;
        if (entry.time == 0) entry.time = now;
        ids.push_back(entry.id);
        journal.push_back(std::move(entry));
    }
    const std::string added = Serialize(journal, firstNew);
    const bool aged = firstNew > 0 && journal.front().time < now - HistoryMaxAge.count();
    if (!aged && good + added.size() <= static_cast<std::size_t>(HistoryMaxBytes)) {
        // Within the bounds: the new entries are appended (after a damaged
        // tail is cut off, so that nothing unreadable stands before them).
        // The append is not synced: the change it keeps is, and a journal
        // that a crash cut reads up to the cut. Syncing it doubled the time
        // a save holds the collection's writer lock.
        const std::string head = good == 0 ? JournalHead(CanonicalFolder(dataDir)) : std::string();
        if (::ftruncate(file.get(), static_cast<off_t>(good)) != 0 ||
            !WriteAllAt(file.get(), (head + added).data(), head.size() + added.size(), static_cast<std::int64_t>(good))) {
            problem = *path + ": " + std::strerror(errno != 0 ? errno : EIO) + "; no history was kept of this change";
            return std::nullopt;
        }
        return ids;
    }
    // Past a bound: the journal is written again without its oldest
    // entries, down to three quarters of the size bound, so that this
    // happens seldom; the newest entry always stays.
    std::size_t first = 0;
    std::size_t total = 0;
    for (const HistoryEntry& e : journal) total += EntryBytes(e);
    while (first + 1 < journal.size() && (journal[first].time < now - HistoryMaxAge.count() ||
                                          total > static_cast<std::size_t>(HistoryMaxBytes) / 4 * 3)) {
        total -= EntryBytes(journal[first]);
        ++first;
    }
    const std::string whole = JournalHead(CanonicalFolder(dataDir)) + Serialize(journal, first);
    errno = 0;
    FileReplacement out(*path);
    if (!out.IsOpen() || ::fchmod(out.fd(), 0600) != 0 || !out.Write(whole.data(), whole.size()) || !out.Finish() ||
        !out.CommitReplacing()) {
        problem = *path + ": " + std::strerror(errno != 0 ? errno : EIO) + "; no history was kept of this change";
        return std::nullopt;
    }
    return ids;
}

std::vector<HistoryEntry> ReadHistory(const std::string& dataDir, std::string& problem) {
    const std::optional<std::string> path = HistoryJournalPath(dataDir);
    if (!path) return {};
    FileDescriptor file(OpenJournal(*path, false, problem));
    std::string bytes;
    if (!file.IsOpen() || !ReadJournalBytes(file.get(), *path, bytes, problem)) return {};
    std::size_t good = 0;
    return ParseJournal(bytes, good);
}

}  // namespace karuno
