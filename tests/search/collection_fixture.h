#pragma once
// A collection in a fresh directory, written record by record, and an engine
// started on it.

#include <string>
#include <string_view>
#include <vector>

#include "browse/engine.h"
#include "search/hit_sink.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"

namespace karuno::testing {

// A record of `category` from UTF-8 field lines (missing ones empty) and
// comment lines, in Shift-JIS with CR LF line ends and an end line.
std::string MakeRecord(int category, const std::vector<std::string>& fields,
                       const std::vector<std::string>& comments = {});

class TestCollection {
public:
    // Writes data file `fileNumber`: `records` first, then plain filler
    // records up to 100.
    void WriteDataFile(int category, int fileNumber, std::vector<std::string> records = {});
    // Starts the engine on the directory and opens `category`: its memo map
    // is loaded, the view is in ResultMode.
    Engine& Start(int category);
    // Sets a condition slot from UTF-8 text, folded as the dialogs do.
    void SetFoldedSlot(int slot, std::string_view utf8);

    // The counts in the status line after every repaint: "shown/total".
    void RecordCounts(RecordingUi& ui);

    TempDir dir;
    Engine engine;
};

// Builds the index files of every field line of `category` (as the INDEX
// dialog does when every box of the category is ticked).
void BuildAllIndexes(Engine& engine, int category);

// (file, slot) of every hit, in list order.
std::vector<std::pair<int, int>> Hits(const HitList& hits);
// The slot of every hit, in list order (for a category of one data file).
std::vector<int> HitSlots(const HitList& hits);

// (file, slot) of every record a search hands over, in order.
class CollectingSink final : public HitSink {
public:
    bool Add(const FoundRecord& hit) override {
        found.emplace_back(hit.fileNumber, hit.slot);
        return true;
    }
    std::vector<std::pair<int, int>> found;
};

}  // namespace karuno::testing
