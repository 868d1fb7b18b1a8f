#pragma once
// The memo file of a category: the only file the user writes.
//
//   bytes 0..999             MemoMap: 500 little-endian signed 16-bit block
//                            numbers, entry n for data file n, -1 for none
//   1000 + 6000*b, 6000 B    MemoBlock b: 100 MemoEntry of 60 bytes, entry s
//                            the memo of slot s (at most 58 bytes and a NUL)
//
// Blocks are numbered in the order in which data files got their first memo
// and are never freed, moved or reused.
//
// A save replaces the memo file as a whole (temporary file in DataDir,
// flushed, fsynced, renamed over the memo file, directory fsynced), so that
// after any failure, crash or kill the file is either exactly as before the
// save or exactly as after it. The new file holds the same bytes as writing
// the map and the block in place would give. After a failed save the map in
// memory is again the one on disk and the new memo stays in memoBlock.
//
// Damaged memo files: map bytes missing from a short file read as -1; a
// negative block number other than -1 names no block (a save gives the data
// file a new one); entries that the file does not hold in full read as
// empty; a map whose highest block number is 32767 cannot take a new block,
// and such a save is refused with the disk-write message.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "collection/collection_files.h"
#include "collection/user_interface.h"

namespace karuno {

inline constexpr int MemoMapEntries = 500;
inline constexpr int MemoMapSize = 1000;
inline constexpr int MemoEntrySize = 60;
inline constexpr int MemoTextMax = 58;
inline constexpr int MemoBlockSize = 6000;

struct MemoStore {
    std::string memoPath;  // the current category's memo file
    std::array<std::int16_t, MemoMapEntries> memoMap{};
    std::array<char, MemoBlockSize> memoBlock{};
    std::uint8_t memoBlockFile = 0;  // data file number + 1 of the block held; 0 for none
};

void LoadMemoMap(MemoStore& store, const Collection& collection, int category);
void LoadMemoBlock(MemoStore& store, int fileNumber);
// Memo of `slot` in the block held: the bytes up to its NUL, at most 58.
std::string_view MemoEntry(const MemoStore& store, int slot);
// Stores `memo` (cut to 58 bytes) as the memo of `slot` of the data file whose
// block is held, when `modified`; reports failures through `ui`.
void SaveMemo(MemoStore& store, UserInterface& ui, int slot, std::string_view memo, bool modified);

}  // namespace karuno
