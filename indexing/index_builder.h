#pragma once
// The index builder's work: one field of one category per tick, so that the
// progress dialog stays responsive and can be stopped between ticks. Every
// index file is written to a temporary file in collection.dataDir and
// renamed over its name only when complete. A build that fails leaves no
// file under the name (also no stale one that a refresh was replacing), so
// that the searches then take the data files; a deletion that fails is
// reported as a write that fails.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collection/collection_files.h"
#include "collection/index_record.h"
#include "collection/user_interface.h"

namespace karuno {

inline constexpr int IndexPlanFieldsPerCategory = 14;
using IndexPlan = std::array<std::uint8_t, IndexPlanFieldsPerCategory * CategoryTotal>;

enum class BuildMode { PlanMode = 0, RefreshMode = 1 };

struct IndexBuilder {
    BuildMode mode = BuildMode::PlanMode;
    std::uint16_t buildCategory = 0;
    std::uint16_t buildField = 0;
    // The category's stale mark as the pass over it found it: cleared at
    // the end of the pass only if it is still this one.
    std::string staleMarkToken;
    bool keptIndexFile = false;  // the pass left an index file of the category as it was
    // The category's data files as the pass found them before it read any,
    // and when it began: the record of the build (collection/index_record.h).
    std::vector<DataFileSeen> dataFilesSeen;
    std::int64_t passStartNs = 0;
    // The index files of the category that the record may vouch for: those
    // the pass built, and those the old record vouched for when it began.
    IndexStamps vouchedIndexFiles;
};

// Where the builder shows its progress (control 200 of its dialog).
class IndexProgress {
public:
    virtual ~IndexProgress() = default;
    virtual void ShowProgress(std::string_view sjisText) = 0;
};

enum class TickOutcome { Continue, Finished, Failed };

void BeginIndexBuild(IndexBuilder& builder, BuildMode mode, int curCategory);
// Builds, refreshes or deletes the index file of the builder's next field,
// reading the data files through a record window of its own; the
// collection's listing learns of every file made and deleted.
TickOutcome IndexBuildTick(IndexBuilder& builder, Collection& collection, const IndexPlan& plan,
                           UserInterface& ui, IndexProgress& progress);

}  // namespace karuno
