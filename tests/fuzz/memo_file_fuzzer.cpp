// A memo file of arbitrary bytes: the map and every block are read, one
// memo is saved, and afterwards the file loads and holds exactly what was
// read, with the saved memo in its place. A save that is refused leaves the
// file as it was.
//
// Input: the data file number, the slot, the memo's length and bytes, then
// the memo file.
#include <array>
#include <string>
#include <vector>

#include "collection/memo_store.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/support/recording_ui.h"

namespace karuno {
namespace {

using Memos = std::vector<std::array<std::string, SlotsPerFile>>;

// Every memo of every data file as the store reads it.
Memos ReadEveryMemo(const Collection& collection) {
    MemoStore store;
    LoadMemoMap(store, collection, 0);
    Memos memos(FilesPerCategory);
    for (int file = 0; file < FilesPerCategory; ++file) {
        LoadMemoBlock(store, file);
        for (int slot = 0; slot < SlotsPerFile; ++slot) memos[file][slot] = std::string(MemoEntry(store, slot));
    }
    return memos;
}

}  // namespace
}  // namespace karuno

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace karuno;
    fuzzing::FuzzInput input(data, size);
    const int file = input.Byte() % FilesPerCategory;
    const int slot = input.Byte() % SlotsPerFile;
    const std::string memo = input.Bytes(input.Byte() % 64);
    const std::string& dir = fuzzing::Scratch().path();
    Collection collection;
    collection.dataDir = dir;
    const std::string memoPath = MemoFilePath(dir, 0);
    const std::string original = input.Rest();
    testing::WriteFileBytes(memoPath, original);

    Memos expected = ReadEveryMemo(collection);
    MemoStore before;
    LoadMemoMap(before, collection, 0);
    MemoStore store;
    LoadMemoMap(store, collection, 0);
    LoadMemoBlock(store, file);
    testing::RecordingUi ui;
    SaveMemo(store, ui, RecordRef{static_cast<std::uint8_t>(file), static_cast<std::uint8_t>(slot)}, memo, true);

    if (!ui.Messages().empty()) {
        FUZZ_REQUIRE(testing::ReadFileBytes(memoPath) == original);
        return 0;
    }
    // A damaged map may name one block for several data files: they all
    // read the memo saved into it.
    const std::string stored = memo.substr(0, MemoTextMax);
    const std::int16_t block = before.memoMap[file];
    const bool blockInFile =
        block >= 0 && MemoMapSize + static_cast<std::size_t>(block) * MemoBlockSize < original.size();
    for (int other = 0; other < FilesPerCategory; ++other)
        if (other == file || (blockInFile && before.memoMap[other] == block))
            expected[other][slot] = stored.substr(0, stored.find('\0'));
    FUZZ_REQUIRE(ReadEveryMemo(collection) == expected);
    FUZZ_REQUIRE(std::string(MemoEntry(store, slot)) == expected[file][slot]);
    return 0;
}
