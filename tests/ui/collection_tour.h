#pragma once
// A walk through everything the program does with a collection, driven
// through its windows as the user drives them: every category opened and
// listed in both orders and paged through, a condition search through the data files, both
// whole-text searches, every index file built, the condition search again
// through the index files, and steps from record to record in the record
// view. Used by a test on a small collection and by karuno_collection_tour
// on a large one, which prints the figures.

#include <functional>
#include <string>
#include <vector>

#include "ui/application.h"

namespace karuno::testing {

struct TourStage {
    std::string name;
    double seconds = 0;
    long peakKilobytes = 0;  // the process's peak resident size after the stage
    std::string detail;
};

struct TourReport {
    std::vector<TourStage> stages;
    // What went wrong: a count that differs, a step that did not arrive, an
    // unexpected message box.
    std::vector<std::string> faults;
};

struct TourOptions {
    // Steps to the next record, spread over the categories with records.
    int recordSteps = 300;
    // When true, every category with data file 0 must find record 0007's
    // serial and every record stepped to must show text; false for
    // collections with data files that hold nothing to read (or cannot be
    // read, which the searches then report).
    bool everyFileReadable = true;
    // Every index file the INDEX dialog offers, or only those of the first
    // field of each category (what the condition search needs).
    bool everyIndexFile = true;
};

// Walks `app` (started, on the title screen) through the collection.
// `afterStage` is called after each stage (for progress output).
TourReport TourCollection(ui::Application& app, const TourOptions& options,
                          const std::function<void(const TourStage&)>& afterStage = {});

}  // namespace karuno::testing
