/*
 * Writes Shift-JIS data files into a temporary directory and runs the real engine over them, so
 * that a test searches bytes read from disk. Records are formed first, padded to a full file and
 * written; the engine is then started on the folder, and index files, if a test wants them, are
 * built from the files found there. The hit helpers turn the engine's parallel arrays into plain
 * lists that are easy to compare.
 */
#include "tests/search/collection_fixture.h"

#include <string>

#include <gtest/gtest.h>

#include "collection/data_file_bytes.h"
#include "indexing/index_builder.h"
#include "matching/fold_text.h"
#include "tests/support/sjis.h"

namespace karuno::testing {

std::string MakeRecord(int category, const std::vector<std::string>& fields,
                       const std::vector<std::string>& comments) {
    std::string text;
    for (int i = 0; i < Categories[category].fieldCount; ++i)
        text += (i < static_cast<int>(fields.size()) ? Sjis(fields[i]) : std::string()) + "\r\n";
    for (const std::string& line : comments) text += Sjis(line) + "\r\n";
    return text + "---\r\n";
}

void TestCollection::WriteDataFile(int category, int fileNumber, std::vector<std::string> records) {
    // The number in a filler's title is its slot: after two given records the first filler is
    // "filler 2", in slot 2.
    while (records.size() < SlotsPerFile)
        records.push_back(MakeRecord(category, {"filler " + std::to_string(records.size())}, {"plain"}));
    char name[16];
    std::snprintf(name, sizeof name, "%s%04d.KRN", Categories[category].prefix, fileNumber);
    datafile::WriteDataFile(dir.File(name), records);
}

Engine& TestCollection::Start(int category) {
    StartEngine(engine, dir.path());
    engine.curCategory = category;
    engine.view.viewMode = ViewMode::ResultMode;
    LoadMemoMap(engine.memo, engine.collection, category);
    return engine;
}

void TestCollection::SetFoldedSlot(int slot, std::string_view utf8) {
    std::string text = Sjis(utf8);
    // Folding works in place and can shorten the text while the string keeps its old size, so the
    // slot is set from the terminated characters.
    FoldText(text.data(), text.c_str());
    engine.conditions.SetSlot(slot, text.c_str());
}

void TestCollection::RecordCounts(RecordingUi& ui) {
    ui.statusContext = &engine;
    ui.onStatus = [](void* context) {
        const Engine& e = *static_cast<const Engine*>(context);
        return std::to_string(e.view.shownCount) + "/" + std::to_string(e.view.totalCount);
    };
}

namespace {

class NoProgress : public IndexProgress {
public:
    void ShowProgress(std::string_view) override {}
};

}  // namespace

void BuildAllIndexes(Engine& engine, int category) {
    IndexPlan plan{};
    for (int f = 0; f < Categories[category].fieldCount; ++f) plan[IndexPlanFieldsPerCategory * category + f] = 1;
    // A pass is a command of its own: the folder as it is now.
    RereadListing(engine.collection);
    IndexBuilder builder;
    BeginIndexBuild(builder, BuildMode::PlanMode, 0);
    RecordingUi ui;
    NoProgress progress;
    // Each tick does a part of the build. Any outcome but Continue ends the loop, and a message
    // recorded by then fails the test.
    while (IndexBuildTick(builder, engine.collection, plan, ui, progress) == TickOutcome::Continue) {
    }
    ASSERT_TRUE(ui.Messages().empty());
}

std::vector<std::pair<int, int>> Hits(const HitList& hits) {
    std::vector<std::pair<int, int>> out;
    // Only the first hitCount elements are hits; the arrays have room for more.
    for (int i = 0; i < hits.hitCount; ++i) out.emplace_back(hits.fileNumbers[i], hits.slotNumbers[i]);
    return out;
}

std::vector<int> HitSlots(const HitList& hits) {
    std::vector<int> slots;
    for (const auto& [file, slot] : Hits(hits)) slots.push_back(slot);
    return slots;
}

}  // namespace karuno::testing
