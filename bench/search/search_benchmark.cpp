// Speed of the searches and of one index field's build over a large
// generated collection: 映画 with all 100 data files (10000 records of about
// 1500 bytes). The collection is written once, to TMPDIR (else /tmp).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "bench/search/silent_ui.h"
#include "browse/browse_list.h"
#include "browse/searches.h"
#include "indexing/index_builder.h"
#include "matching/fold_text.h"
#include "text/cp932.h"
#include "tools/generator/collection_generator.h"

namespace {

using namespace karuno;

// Discards progress reports, so that showing them adds nothing to the time of a build.
class SilentProgress : public IndexProgress {
public:
    void ShowProgress(std::string_view) override {}
};

constexpr int Movies = 0;

std::string MakeDataDir() {
    // mkdtemp replaces the six X characters inside this string, so afterwards `pattern` is the
    // name of the directory made. The slash is added because file names are appended to the result
    // directly, as in dir + "EIGAIDX1.KRN".
    std::string pattern = (std::filesystem::temp_directory_path() / "karuno-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern + "/";
}

// StartEngine sets curCategory back to 0, so the category is chosen after it, and the memo map is
// then loaded for that same category.
void Start(Engine& engine, const std::string& dir) {
    StartEngine(engine, dir);
    engine.curCategory = Movies;
    LoadMemoMap(engine.memo, engine.collection, Movies);
}

// CP932 bytes of `utf8`, folded in place. Returning through c_str() ends the text at its first
// NUL, so a fold that shortens it leaves no old bytes at the end. Text with no CP932 form becomes
// an empty string.
std::string Folded(std::string_view utf8) {
    std::string text = Utf8ToCp932(utf8).value_or("");
    FoldText(text.data(), text.c_str());
    return text.c_str();
}

// Builds every index file of 映画 in `dir`.
void BuildIndexes(const std::string& dir) {
    Engine engine;
    Start(engine, dir);
    IndexPlan plan{};
    for (int f = 0; f < Categories[Movies].fieldCount; ++f) plan[f] = 1;
    IndexBuilder builder;
    BeginIndexBuild(builder, BuildMode::PlanMode, Movies);
    SilentUi ui;
    SilentProgress progress;
    // Each tick does one part of the plan and answers Continue while the build is to go on; any
    // other outcome ends the loop.
    while (IndexBuildTick(builder, engine.collection, plan, ui, progress) == TickOutcome::Continue) {
    }
}

// Condition search with `conditions` (slot, UTF-8 text) through whichever
// way the directory allows.
void ConditionSearch(benchmark::State& state, const std::string& dir,
                     std::vector<std::pair<int, std::string>> conditions, bool expectIndex) {
    // The library may call a benchmark function several times while it settles the number of
    // iterations. Each call starts its own engine here, before the timed loop, so the folder scan
    // is not in the figure.
    Engine engine;
    Start(engine, dir);
    SilentUi ui;
    for (auto _ : state) {
        // RunConditionSearch clears the conditions when it ends. Without filling the slots again,
        // the second iteration would find no pattern and return without searching.
        for (const auto& [slot, text] : conditions) engine.conditions.SetSlot(slot, Folded(text).c_str());
        // The way depends on which index files the directory holds, so it is checked before the
        // search; a mismatch is reported as an error rather than as a time under the wrong name.
        if (ConditionSearchUsesIndex(engine.collection, engine.curCategory, engine.conditions) != expectIndex) state.SkipWithError("unexpected way");
        RunConditionSearch(engine, ui);
    }
    state.counters["hits"] = engine.hits.hitCount;
}

// The conversion to CP932 is done once, outside the loop; the timed part sets the pattern and
// searches. The text is passed unfolded, with `fuzzy` telling SetWholeTextPattern how to treat it.
void WholeTextSearch(benchmark::State& state, const std::string& dir, std::string_view utf8, bool fuzzy) {
    Engine engine;
    Start(engine, dir);
    SilentUi ui;
    const std::string text = Utf8ToCp932(utf8).value_or("");
    for (auto _ : state) {
        SetWholeTextPattern(engine.conditions, text, fuzzy);
        RunWholeTextSearch(engine, ui);
    }
    state.counters["hits"] = engine.hits.hitCount;
}

void BuildTitleIndex(benchmark::State& state, const std::string& dir) {
    Engine engine;
    Start(engine, dir);
    IndexPlan plan{};
    plan[0] = 1;
    SilentUi ui;
    SilentProgress progress;
    for (auto _ : state) {
        // The file left by the previous iteration is deleted with the clock stopped, so that each
        // iteration builds from the same start. On a first pass without the file, remove just
        // returns false.
        state.PauseTiming();
        std::filesystem::remove(dir + "EIGAIDX1.KRN");
        state.ResumeTiming();
        IndexBuilder builder;
        BeginIndexBuild(builder, BuildMode::PlanMode, Movies);
        // The plan names one field, so a single tick does the work to be timed, and Continue is
        // the answer expected from it.
        if (IndexBuildTick(builder, engine.collection, plan, ui, progress) != TickOutcome::Continue)
            state.SkipWithError("the build failed");
    }
}

void BrowseAll(benchmark::State& state, const std::string& dir) {
    Engine engine;
    Start(engine, dir);
    for (auto _ : state) BrowseNewestFirst(engine);
}

}  // namespace

// The directories must exist before the benchmarks are registered, because their paths are
// arguments of the registered functions; hence a main of its own instead of the library's macro.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    generator::GeneratorOptions options;
    options.seed = 11;
    options.recordBytes = 1500;
    for (int f = 0; f < FilesPerCategory; ++f) options.files[Movies].push_back(f);
    const std::string plain = MakeDataDir();
    const std::string indexed = MakeDataDir();
    std::string error;
    // Both directories are generated from the same seed and options, so that the two ways are
    // timed over like data; the index files are then added to one of them.
    if (!generator::GenerateCollection(plain, options, error) || !generator::GenerateCollection(indexed, options, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    BuildIndexes(indexed);

    const std::vector<std::pair<int, std::string>> title = {{0, "夜"}};
    const std::vector<std::pair<int, std::string>> titleAndYears = {{0, "夜"}, {6, "1960-1975"}};
    const std::vector<std::pair<int, std::string>> everyRecord = {{12, "E"}};
    // RegisterBenchmark keeps copies of the arguments after the function and passes them at each
    // call.
    benchmark::RegisterBenchmark("ConditionSearch/DataFiles/Title", ConditionSearch, plain, title, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ConditionSearch/DataFiles/TitleAndYears", ConditionSearch, plain, titleAndYears, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ConditionSearch/IndexFiles/Title", ConditionSearch, indexed, title, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ConditionSearch/IndexFiles/TitleAndYears", ConditionSearch, indexed, titleAndYears, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ConditionSearch/IndexFiles/EveryRecordByYear", ConditionSearch, indexed, everyRecord, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("WholeTextSearch/Fuzzy", WholeTextSearch, plain, "ロック", true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("WholeTextSearch/Exact", WholeTextSearch, plain, "ロック", false)->Unit(benchmark::kMillisecond);
    // The index built in the last iteration stays in `plain`, so this is registered after the
    // condition searches that expect that directory to have none.
    benchmark::RegisterBenchmark("IndexBuild/OneField", BuildTitleIndex, plain)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Browse/NewestFirst", BrowseAll, plain)->Unit(benchmark::kMillisecond);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(plain);
    std::filesystem::remove_all(indexed);
    return 0;
}
