#include "collection/memo_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include "collection/change_history.h"
#include "collection/read_failures.h"
#include "collection/replaced_file.h"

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

std::array<std::int16_t, MemoMapEntries> DecodeMap(const unsigned char* bytes) {
    std::array<std::int16_t, MemoMapEntries> map{};
    for (int n = 0; n < MemoMapEntries; ++n) map[n] = static_cast<std::int16_t>(bytes[2 * n] | (bytes[2 * n + 1] << 8));
    return map;
}

void EncodeMap(const std::array<std::int16_t, MemoMapEntries>& map, char* bytes) {
    for (int n = 0; n < MemoMapEntries; ++n) {
        auto value = static_cast<std::uint16_t>(map[n]);
        bytes[2 * n] = static_cast<char>(value & 0xFF);
        bytes[2 * n + 1] = static_cast<char>(value >> 8);
    }
}

enum class SaveResult { Saved, CannotOpen, CannotWrite };

bool Reached(const MemoStore& store, MemoSavePoint point) { return !store.savePoint || store.savePoint(point); }

// The largest memo file: the map and every block a map can name.
constexpr std::int64_t MemoFileMax = MemoMapSize + static_cast<std::int64_t>(MemoBlockSize) * (HighestBlockNumber + 1);

// The file's contents as they read: a full map, the entries the file does
// not hold read as -1 and those that name no block inside it as -1 too,
// and the last block, when the file ends inside it, completed with empty
// entries from the one the end cut. Returns the map and the number of
// blocks the file then holds.
std::array<std::int16_t, MemoMapEntries> AsRead(std::string& contents, int& blocks) {
    const std::size_t size = contents.size();
    std::array<unsigned char, MemoMapSize> mapBytes;
    mapBytes.fill(0xFF);
    std::copy_n(contents.begin(), std::min(size, mapBytes.size()), mapBytes.begin());
    std::array<std::int16_t, MemoMapEntries> map = DecodeMap(mapBytes.data());
    for (std::int16_t& entry : map) {
        if (entry >= 0 && BlockPosition(entry) >= static_cast<std::int64_t>(size)) entry = NoBlock;
    }

    const std::size_t blockBytes = size > MemoMapSize ? size - MemoMapSize : 0;
    blocks = static_cast<int>((blockBytes + MemoBlockSize - 1) / MemoBlockSize);
    contents.resize(size - blockBytes % MemoEntrySize);  // the entry the end cut
    contents.resize(MemoMapSize + static_cast<std::size_t>(MemoBlockSize) * static_cast<std::size_t>(blocks), '\0');
    return map;
}

std::string EntryText(const char* entry) {
    return {entry, static_cast<std::size_t>(std::find(entry, entry + MemoTextMax, '\0') - entry)};
}

// The category whose memo file `path` names (EIGAMEMO.KRN in any case), or -1.
int CategoryOfMemoFile(const std::string& path) {
    std::string prefix = path.substr(DirectoryOf(path).size(), 4);
    for (char& c : prefix) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    for (int c = 0; c < CategoryTotal; ++c)
        if (prefix == Categories[c].prefix) return c;
    return -1;
}

// Keeps the memo that a save replaces in the collection's history, when
// the save changes it; a history that cannot be kept does not stop it.
void KeepEarlierMemo(MemoStore& store, int file, int slot, const std::string& earlier, const std::string& memo) {
    store.historyId = 0;
    const int category = CategoryOfMemoFile(store.memoPath);
    if (category < 0 || earlier == memo) return;
    std::string problem;
    const auto ids = KeepEarlierVersions(
        DirectoryOf(store.memoPath),
        {{0, 0, HistoryKind::Memo, category, {static_cast<std::uint8_t>(file), static_cast<std::uint8_t>(slot)}, earlier}},
        problem);
    if (ids && !ids->empty()) store.historyId = ids->front();
}

// Stores `memo` (at most MemoTextMax bytes) as the memo of slot `slot` of
// data file `file` into the memo file of `store`, as described in
// memo_store.h.
SaveResult StoreEntry(MemoStore& store, UserInterface& ui, int file, int slot, const std::string& memo) {
    WriterLock lock(store.memoPath, store.lockWait);
    if (!lock.IsHeld()) {
        ui.NoteProblem(lock.Problem());
        return lock.TimedOut() ? SaveResult::CannotWrite : SaveResult::CannotOpen;
    }
    if (!Reached(store, MemoSavePoint::Locked)) return SaveResult::CannotOpen;

    const std::optional<ReplacedFile> target = FindReplacedFile(store.memoPath);
    if (!target) return SaveResult::CannotOpen;
    RemoveLeftovers(target->path, target->hiddenNames);
    std::string contents;
    FileOwnership ownership;
    if (ReadReplacedFile(*target, MemoFileMax, contents, ownership) != ReadOutcome::Read) return SaveResult::CannotOpen;

    int blocks = 0;
    std::array<std::int16_t, MemoMapEntries> map = AsRead(contents, blocks);
    if (map[file] < 0) {
        // One past the highest block the map names. A block past it that
        // the map does not name holds no data file's memos (a block write
        // that failed left it); the new block replaces it with empty memos.
        const int highest = *std::max_element(map.begin(), map.end());
        if (highest >= HighestBlockNumber) return SaveResult::CannotWrite;
        map[file] = static_cast<std::int16_t>(highest + 1);
        if (highest + 1 == blocks) {
            contents.resize(contents.size() + MemoBlockSize, '\0');
        } else {
            std::fill_n(contents.begin() + BlockPosition(map[file]), MemoBlockSize, '\0');
        }
    }
    EncodeMap(map, contents.data());
    char* block = contents.data() + BlockPosition(map[file]);
    const std::string earlier = EntryText(block + slot * MemoEntrySize);
    std::copy_n(memo.c_str(), memo.size() + 1, block + slot * MemoEntrySize);
    if (!Reached(store, MemoSavePoint::Read)) return SaveResult::CannotOpen;
    KeepEarlierMemo(store, file, slot, earlier, memo);

    FileReplacement out(target->path);
    if (!out.IsOpen()) return SaveResult::CannotOpen;
    const bool permitted = GiveOwnership(out.fd(), *target, ownership);
    if (!out.Write(contents.data(), contents.size()) || !permitted) return SaveResult::CannotWrite;
    if (!Reached(store, MemoSavePoint::Written) || !out.Finish()) return SaveResult::CannotWrite;
    if (!Reached(store, MemoSavePoint::Synced) || !out.CommitReplacing()) return SaveResult::CannotWrite;

    store.memoMap = map;
    // The block held is the file's again, when it is this data file's.
    if (store.memoBlockFile == file + 1) std::copy_n(block, MemoBlockSize, store.memoBlock.begin());
    Reached(store, MemoSavePoint::Committed);
    return SaveResult::Saved;
}

// Opens the memo file to show its memos; a failure other than a file that
// has gone is noted for the report.
int OpenMemoFileForReading(const std::string& path) {
    const int fd = RetryInterrupted([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
    if (fd < 0 && errno != ENOENT) NoteReadFailure(path, errno);
    return fd;
}

}  // namespace

void LoadMemoMap(MemoStore& store, const Collection& collection, int category) {
    store.memoPath = MemoFilePath(collection.dataDir, category);
    // Map bytes the file does not have (a missing or short file) read as
    // 0xFF: no block for those data files.
    std::array<unsigned char, MemoMapSize> bytes;
    bytes.fill(0xFF);
    if (auto path = collection.listing.Find(store.memoPath)) {
        FileDescriptor file(OpenMemoFileForReading(*path));
        if (file.get() >= 0 && ReadAllAt(file.get(), reinterpret_cast<char*>(bytes.data()), bytes.size(), 0) < 0) {
            NoteReadFailure(*path, errno);
            bytes.fill(0xFF);
        }
    }
    store.memoMap = DecodeMap(bytes.data());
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
            FileDescriptor file(OpenMemoFileForReading(*path));
            if (file.get() >= 0)
                got = ReadAllAt(file.get(), store.memoBlock.data(), store.memoBlock.size(), BlockPosition(block));
            if (got < 0) NoteReadFailure(*path, errno);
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

void SaveMemo(MemoStore& store, UserInterface& ui, RecordRef record, std::string_view memo, bool modified) {
    const int file = record.fileNumber;
    const int slot = record.slot;
    if (!modified || file >= FilesPerCategory || slot >= SlotsPerFile) return;

    // At most MemoTextMax bytes, up to a NUL (a memo is one text).
    const std::string text(memo.substr(0, std::min({memo.size(), static_cast<std::size_t>(MemoTextMax),
                                                    memo.find('\0')})));
    // From here on the new memo is in the block held, when that is this data
    // file's, whatever happens to the file.
    if (store.memoBlockFile == file + 1) {
        char* entry = store.memoBlock.data() + slot * MemoEntrySize;
        std::copy_n(text.c_str(), text.size() + 1, entry);
    }

    if (store.memoPath.empty()) {  // no memo map loaded: no file to write
        ShowError(ui, CannotOpenText);
        return;
    }

    switch (StoreEntry(store, ui, file, slot, text)) {
        case SaveResult::Saved: break;
        case SaveResult::CannotOpen: ShowError(ui, CannotOpenText); break;
        case SaveResult::CannotWrite: ShowError(ui, CannotWriteText); break;
    }
}

}  // namespace karuno
