#pragma once
// The memo file of a category: the only file the user writes.
//
//   bytes 0..999             MemoMap: 500 little-endian signed 16-bit block
//                            numbers, entry n for data file n, -1 for none
//   1000 + 6000*b, 6000 B    MemoBlock b: 100 MemoEntry of 60 bytes, entry s
//                            the memo of slot s (at most 58 bytes and a NUL)
//
// Blocks are numbered in the order in which data files got their first memo
// and are never freed or moved. A new block is one past the highest block
// the map names; where the file holds a block there that the map does not
// name (a block write that failed leaves one), the new block takes its
// place with empty memos.
//
// A save never writes what another writer's save has changed meanwhile.
// Every writer of the memo file (the program, krn, any other copy) takes
// the writer lock of the collection (".karuno.lock", see WriterLock), reads
// the map and the block it changes from the file under the lock, puts in
// only the one memo it stores, and replaces the whole file (temporary file
// in DataDir, synced, renamed over the memo file, directory synced): after
// any failure, crash or kill the file is either exactly as before the save
// or exactly as after it. A save is told the record it stores the memo of;
// the block in memory (LoadMemoBlock's, for showing memos) only follows it
// when it is that record's data file's. After a save the map and such a
// block are the file's; after a failed one the map in memory is unchanged,
// the new memo stays in such a block and nothing is written. A lock that stays taken
// for longer than lockWait refuses the save with the disk-write message;
// a memo file that exists but cannot be opened or read refuses it with the
// open message. Only a file known to be absent holds no memos: the folder's
// listing under the lock lacks it and opening it says it does not exist;
// any other failure to list, look up or open refuses the save. A link in
// the memo file's place is read through and replaced by a file of its own
// in the collection folder (as index files are), keeping the replaced
// file's permissions and, where the user may give them, its owner and
// group; nothing outside the folder is written or cleaned up. A save that
// changes a memo first keeps the memo it replaces in the collection's
// history (collection/change_history.h).
//
// Damaged memo files: map bytes missing from a short file read as -1; a
// negative entry, or one naming a block at or past the end of the file,
// names no block (a save writes the latter as -1), and a save gives such a
// data file a new block one past the highest block the map then names;
// entries that the file does not hold in full read as empty, and a save
// writes them as empty, so that the file afterwards holds exactly what was
// read. A map that names block 32767 cannot take a new block, and such a
// save is refused with the disk-write message.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "collection/collection_files.h"
#include "collection/file_replacement.h"
#include "collection/user_interface.h"

namespace karuno {

inline constexpr int MemoMapEntries = 500;
inline constexpr int MemoMapSize = 1000;
inline constexpr int MemoEntrySize = 60;
inline constexpr int MemoTextMax = 58;
inline constexpr int MemoBlockSize = 6000;

// The points of a save, each named by what is done and what comes next.
enum class MemoSavePoint {
    Locked,     // the writer lock is held; the memo file is read next
    Read,       // the file was read; the temporary file is made next
    Written,    // the temporary file holds the new contents; it is synced next
    Synced,     // it is on the disk; it is renamed over the memo file next
    Committed,  // the memo file is the new one; the lock is released next
};

struct MemoStore {
    std::string memoPath;  // the current category's memo file
    std::array<std::int16_t, MemoMapEntries> memoMap{};
    std::array<char, MemoBlockSize> memoBlock{};
    std::uint8_t memoBlockFile = 0;  // data file number + 1 of the block held; 0 for none
    std::chrono::milliseconds lockWait = WriterLockWait;  // how long a save waits for the writer lock
    // The history entry (collection/change_history.h) that keeps the memo
    // the last save replaced; 0 when it kept none (unchanged, or no history).
    std::uint64_t historyId = 0;
    // Test seam: called at each point of a save; false makes the step that
    // follows fail as a failed system call would.
    std::function<bool(MemoSavePoint)> savePoint;
};

void LoadMemoMap(MemoStore& store, const Collection& collection, int category);
void LoadMemoBlock(MemoStore& store, int fileNumber);
// Memo of `slot` in the block held: the bytes up to its NUL, at most 58.
std::string_view MemoEntry(const MemoStore& store, int slot);
// Stores `memo` (cut to 58 bytes, or at a NUL) as the memo of `record`, when
// `modified`; reports failures through `ui`.
void SaveMemo(MemoStore& store, UserInterface& ui, RecordRef record, std::string_view memo, bool modified);

}  // namespace karuno
