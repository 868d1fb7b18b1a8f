#include "collection/memo_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include "collection/file_replacement.h"

namespace karuno {

namespace {

constexpr std::string_view CannotOpenText = "\x83\x81\x83\x82\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x8A\x4A"
                                            "\x82\xAF\x82\xDC\x82\xB9\x82\xF1";  // メモファイルが開けません
constexpr std::string_view CannotWriteText = "\x83\x66\x83\x42\x83\x58\x83\x4E\x82\xD6\x8F\x91\x82\xAB\x8D\x9E"
                                             "\x82\xDF\x82\xDC\x82\xB9\x82\xF1";  // ディスクへ書き込めません
constexpr std::string_view ErrorCaption = "\x83\x47\x83\x89\x81\x5B\x94\xAD\x90\xB6";  // エラー発生

constexpr std::int16_t NoBlock = -1;
constexpr std::int16_t HighestBlockNumber = 32767;

void ShowError(UserInterface& ui, std::string_view text) {
    ui.ShowMessageBox(text, ErrorCaption, MessageIcon::Exclamation, MessageButtons::Ok, MessageOwner::MainWindow);
}

std::int64_t BlockPosition(std::int16_t block) {
    return MemoMapSize + static_cast<std::int64_t>(MemoBlockSize) * block;
}

void ClearEntries(MemoStore& store, int firstEntry) {
    for (int s = firstEntry; s < SlotsPerFile; ++s) store.memoBlock[static_cast<std::size_t>(s * MemoEntrySize)] = '\0';
}

// A file descriptor closed when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            Close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    // Closes now, reporting whether the close succeeded.
    bool Close() {
        int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

// Reads up to `size` bytes at `position`; returns the bytes read, or -1.
ssize_t ReadAt(int fd, char* data, std::size_t size, std::int64_t position) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = ::pread(fd, data + done, size - done, static_cast<off_t>(position) + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

bool WriteAllAt(int fd, const char* data, std::size_t size, std::int64_t position) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t put = ::pwrite(fd, data + done, size - done, static_cast<off_t>(position) + static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Copies every byte of `from` to `to`; false on any failed read or write.
bool CopyContents(int from, int to) {
    std::vector<char> chunk(64 * 1024);
    std::int64_t position = 0;
    for (;;) {
        ssize_t got = ReadAt(from, chunk.data(), chunk.size(), position);
        if (got < 0) return false;
        if (got == 0) return true;
        if (!WriteAllAt(to, chunk.data(), static_cast<std::size_t>(got), position)) return false;
        position += got;
    }
}

std::array<char, MemoMapSize> EncodeMap(const std::array<std::int16_t, MemoMapEntries>& map) {
    std::array<char, MemoMapSize> bytes{};
    for (int n = 0; n < MemoMapEntries; ++n) {
        auto value = static_cast<std::uint16_t>(map[n]);
        bytes[2 * n] = static_cast<char>(value & 0xFF);
        bytes[2 * n + 1] = static_cast<char>(value >> 8);
    }
    return bytes;
}

enum class SaveResult { Saved, CannotOpen, CannotWrite };

// Replaces the memo file at `target` (the file itself, not a link to it) by
// a copy of its contents with `map` at its start and `block` at `position`.
// The map is written with every save: it is the file's own map, except when
// the file's map is short or damaged, where the entries it lacks must read
// as -1 rather than as the zero bytes of a gap (block 0).
SaveResult ReplaceMemoFile(const std::string& target, bool exists, const std::array<char, MemoMapSize>& map,
                           const std::array<char, MemoBlockSize>& block, std::int64_t position) {
    FileDescriptor old;
    struct stat oldInfo {};
    if (exists) {
        // Opened for writing as well, so that a file the user may not write
        // is refused rather than replaced.
        old = FileDescriptor(::open(target.c_str(), O_RDWR | O_CLOEXEC));
        if (old.get() < 0 || ::fstat(old.get(), &oldInfo) != 0) return SaveResult::CannotOpen;
    }

    const TemporaryFile created = CreateTemporaryBeside(target);
    const std::string& tempPath = created.path;
    FileDescriptor temp(created.fd);
    if (temp.get() < 0) return SaveResult::CannotOpen;

    bool written = (!exists || CopyContents(old.get(), temp.get())) &&
                   WriteAllAt(temp.get(), map.data(), map.size(), 0) &&
                   WriteAllAt(temp.get(), block.data(), block.size(), position) &&
                   (!exists || ::fchmod(temp.get(), oldInfo.st_mode & 07777) == 0) &&
                   ::fsync(temp.get()) == 0;
    written = temp.Close() && written;
    if (!written) {
        ::unlink(tempPath.c_str());
        return SaveResult::CannotWrite;
    }
    if (::rename(tempPath.c_str(), target.c_str()) != 0) {
        ::unlink(tempPath.c_str());
        return SaveResult::CannotWrite;
    }
    SyncDirectoryOf(target);
    return SaveResult::Saved;
}

}  // namespace

void LoadMemoMap(MemoStore& store, const Collection& collection, int category) {
    store.memoPath = MemoFilePath(collection.dataDir, category);
    // Map bytes the file does not have (a missing or short file) read as
    // 0xFF: no block for those data files.
    std::array<unsigned char, MemoMapSize> bytes;
    bytes.fill(0xFF);
    if (auto path = FindCollectionFile(store.memoPath)) {
        FileDescriptor file(::open(path->c_str(), O_RDONLY | O_CLOEXEC));
        if (file.get() >= 0 && ReadAt(file.get(), reinterpret_cast<char*>(bytes.data()), bytes.size(), 0) < 0)
            bytes.fill(0xFF);
    }
    for (int n = 0; n < MemoMapEntries; ++n)
        store.memoMap[n] = static_cast<std::int16_t>(bytes[2 * n] | (bytes[2 * n + 1] << 8));
    store.memoBlockFile = 0;
}

void LoadMemoBlock(MemoStore& store, int fileNumber) {
    if (fileNumber < 0 || fileNumber >= FilesPerCategory) return;
    if (store.memoBlockFile == fileNumber + 1) return;
    store.memoBlockFile = static_cast<std::uint8_t>(fileNumber + 1);

    // A negative entry other than -1 names no block either.
    std::int16_t block = store.memoMap[fileNumber];
    ssize_t got = 0;
    if (block >= 0) {
        if (auto path = FindCollectionFile(store.memoPath)) {
            FileDescriptor file(::open(path->c_str(), O_RDONLY | O_CLOEXEC));
            if (file.get() >= 0)
                got = ReadAt(file.get(), store.memoBlock.data(), store.memoBlock.size(), BlockPosition(block));
        }
    }
    // Entries the file does not hold in full (no block, a block past the end
    // of a damaged file) read as empty memos.
    int wholeEntries = got > 0 ? static_cast<int>(got / MemoEntrySize) : 0;
    ClearEntries(store, wholeEntries);
}

std::string_view MemoEntry(const MemoStore& store, int slot) {
    if (slot < 0 || slot >= SlotsPerFile) return {};
    const char* entry = store.memoBlock.data() + slot * MemoEntrySize;
    return {entry, static_cast<std::size_t>(std::find(entry, entry + MemoTextMax, '\0') - entry)};
}

void SaveMemo(MemoStore& store, UserInterface& ui, int slot, std::string_view memo, bool modified) {
    if (!modified || store.memoBlockFile == 0 || slot < 0 || slot >= SlotsPerFile) return;

    // From here on the new memo is in memory, whatever happens to the file.
    char* entry = store.memoBlock.data() + slot * MemoEntrySize;
    std::size_t length = std::min(memo.size(), static_cast<std::size_t>(MemoTextMax));
    std::copy_n(memo.data(), length, entry);
    entry[length] = '\0';

    if (store.memoPath.empty()) {  // no memo map loaded: no file to write
        ShowError(ui, CannotOpenText);
        return;
    }

    // Write through a link to the file it names; a link replaced by a plain
    // file would silently detach the user's own arrangement.
    std::optional<std::string> found = FindCollectionFile(store.memoPath);
    std::string target = store.memoPath;
    if (found) {
        std::error_code error;
        std::filesystem::path real = std::filesystem::canonical(*found, error);
        target = error ? *found : real.string();
    } else {
        // Something under the memo file's name that is not a file (a
        // directory, a broken link) cannot be opened as the memo file.
        struct stat info {};
        if (::lstat(target.c_str(), &info) == 0) {
            ShowError(ui, CannotOpenText);
            return;
        }
    }

    int file = store.memoBlockFile - 1;
    std::array<std::int16_t, MemoMapEntries> map = store.memoMap;
    if (map[file] < 0) {
        // A new block goes one past the highest block number in the map.
        std::int16_t highest = *std::max_element(map.begin(), map.end());
        if (highest >= HighestBlockNumber) {
            ShowError(ui, CannotWriteText);
            return;
        }
        map[file] = static_cast<std::int16_t>(std::max<int>(highest, NoBlock) + 1);
    }

    switch (ReplaceMemoFile(target, found.has_value(), EncodeMap(map), store.memoBlock, BlockPosition(map[file]))) {
        case SaveResult::Saved:
            store.memoMap = map;
            break;
        case SaveResult::CannotOpen:
            ShowError(ui, CannotOpenText);
            break;
        case SaveResult::CannotWrite:
            ShowError(ui, CannotWriteText);
            break;
    }
}

}  // namespace karuno
