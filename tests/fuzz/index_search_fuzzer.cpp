// Index files and a data file together. An index file of arbitrary bytes
// is checked for staleness and may be searched; then the index files the
// builder writes for the data file are current, and the condition search
// through them gives the hits of the search through the data file.
//
// Input: the category, the field slot, the pattern's length and bytes, the
// length and bytes of an index file, then the data file. The pattern is
// folded as the condition dialogs fold it; they never leave a blank or a
// line end in it.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "browse/searches.h"
#include "collection/index_files.h"
#include "indexing/index_builder.h"
#include "matching/fold_text.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/support/recording_ui.h"

namespace karuno {
namespace {

class NoProgress : public IndexProgress {
public:
    void ShowProgress(std::string_view) override {}
};

std::string DialogPattern(std::string bytes) {
    bytes = bytes.substr(0, PatternMax);
    FoldText(bytes.data(), bytes.c_str());
    std::string pattern(bytes.c_str());
    std::erase_if(pattern, [](char c) { return c == ' ' || c == '\r' || c == '\n'; });
    return pattern;
}

// The hits of a search on one slot of a freshly started engine.
std::vector<std::pair<int, int>> Search(const std::string& dir, int category, int slot, const std::string& pattern,
                                        bool& throughIndex) {
    Engine engine;
    StartEngine(engine, dir);
    engine.curCategory = category;
    LoadMemoMap(engine.memo, engine.collection, category);
    engine.conditions.SetSlot(slot, pattern.c_str());
    testing::RecordingUi ui;
    RunConditionSearch(engine, ui);
    throughIndex = engine.lastSearchThroughIndex;
    std::vector<std::pair<int, int>> hits;
    for (int i = 0; i < engine.hits.hitCount; ++i) hits.emplace_back(engine.hits.fileNumbers[i], engine.hits.slotNumbers[i]);
    // Year keys differ between the two ways (the index holds the folded
    // year line), so hits ordered by year may come in another order.
    if (Categories[category].yearField != NoYearField) std::sort(hits.begin(), hits.end());
    return hits;
}

void BuildEveryIndexFile(const std::string& dir, int category) {
    Engine engine;
    StartEngine(engine, dir);
    IndexPlan plan{};
    for (int f = 0; f < Categories[category].fieldCount; ++f) plan[IndexPlanFieldsPerCategory * category + f] = 1;
    IndexBuilder builder;
    BeginIndexBuild(builder, BuildMode::PlanMode, 0);
    testing::RecordingUi ui;
    NoProgress progress;
    while (IndexBuildTick(builder, engine.collection, plan, ui, progress) == TickOutcome::Continue) {
    }
    FUZZ_REQUIRE(ui.Messages().empty());
}

}  // namespace
}  // namespace karuno

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace karuno;
    fuzzing::FuzzInput input(data, size);
    const int category = input.Byte() % CategoryTotal;
    const int slot = input.Byte() % Categories[category].fieldCount;
    const std::string pattern = DialogPattern(input.Bytes(input.Byte()));
    const std::string index = input.Bytes(static_cast<std::size_t>(input.Byte()) << 8 | input.Byte());
    const std::string& dir = fuzzing::Scratch().path();
    for (const auto& entry : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(entry.path());
    testing::WriteFileBytes(DataFilePath(dir, category, 0), input.Rest());

    // An index file from elsewhere, of any bytes.
    const std::string indexPath = IndexFilePath(dir, category, slot + 1);
    testing::WriteFileBytes(indexPath, index);
    Collection collection;
    collection.dataDir = dir;
    ScanCollection(collection);
    IndexIsStale(collection, category);
    bool throughIndex = false;
    if (!pattern.empty()) Search(dir, category, slot, pattern, throughIndex);
    std::filesystem::remove(indexPath);

    if (pattern.empty()) return 0;
    const auto byData = Search(dir, category, slot, pattern, throughIndex);
    FUZZ_REQUIRE(!throughIndex);
    BuildEveryIndexFile(dir, category);
    FUZZ_REQUIRE(!IndexIsStale(collection, category));
    const auto byIndex = Search(dir, category, slot, pattern, throughIndex);
    FUZZ_REQUIRE(throughIndex);
    FUZZ_REQUIRE(byIndex == byData);
    return 0;
}
