// One memo save over a memo file of the largest size, 1000 + 100 x 6000
// bytes: the copy to a temporary file, its fsync, the rename and the
// directory's fsync. It should take a few milliseconds; the CPU time shows
// the share of the program, the rest is the disk.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "collection/memo_store.h"

namespace {

class SilentUi : public karuno::UserInterface {
public:
    int messages = 0;
    karuno::MessageAnswer ShowMessageBox(std::string_view, std::string_view, karuno::MessageIcon,
                                         karuno::MessageButtons, karuno::MessageOwner) override {
        ++messages;
        return karuno::MessageAnswer::Ok;
    }
    void RepaintStatusLine() override {}
    void RepaintMainWindow(bool) override {}
    void ShowWaitCursor() override {}
};

// A fresh collection directory in TMPDIR (else /tmp): point TMPDIR at the
// disk to be measured, since the time is mostly that disk's fsync.
std::string MakeDataDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "karuno-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern + "/";
}

void SaveMemoLargestFile(benchmark::State& state) {
    karuno::Collection collection;
    collection.dataDir = MakeDataDir();
    karuno::MemoStore store;
    SilentUi ui;
    karuno::LoadMemoMap(store, collection, 0);
    for (int n = 0; n < karuno::FilesPerCategory; ++n) {
        karuno::LoadMemoBlock(store, n);
        karuno::SaveMemo(store, ui, {static_cast<std::uint8_t>(n), 0}, "first", true);
    }
    if (std::filesystem::file_size(collection.dataDir + "EIGAMEMO.KRN") != 601000u || ui.messages != 0)
        state.SkipWithError("the memo file did not reach its largest size");

    int i = 0;
    for (auto _ : state) {
        const auto file = static_cast<std::uint8_t>(i % karuno::FilesPerCategory);
        karuno::LoadMemoBlock(store, file);
        const auto slot = static_cast<std::uint8_t>(i % karuno::SlotsPerFile);
        karuno::SaveMemo(store, ui, {file, slot}, "memo " + std::to_string(i), true);
        ++i;
    }
    if (ui.messages != 0) state.SkipWithError("a save failed");
    state.SetBytesProcessed(state.iterations() * 601000);
    std::filesystem::remove_all(collection.dataDir);
}

BENCHMARK(SaveMemoLargestFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
