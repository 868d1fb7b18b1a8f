/*
 * Drives a running program through its own commands and dialogs, and gathers faults, timings and
 * peak memory in a report. The Tour takes over the message box handler and notes which categories
 * hold records; Run then works through the stages, and the destructor clears both handlers. A
 * failed check does not end the tour: it is added to the report under the name of the running
 * stage. The order of the stages matters, because the condition search runs once before the index
 * files are built and once after, and the two results are compared. Each pass over a category
 * opens it and goes back afterwards, so the next one starts from the same screen.
 */
#include "tests/ui/collection_tour.h"

#include <sys/resource.h>

#include <chrono>
#include <string>
#include <vector>

#include "collection/collection_files.h"
#include "indexing/index_selection.h"
#include "resources/condition_layouts.h"
#include "resources/resource_ids.h"
#include "tests/support/sjis.h"
#include "tests/ui/surface_grab.h"

namespace karuno::testing {

namespace {

using namespace platform;
using namespace resources;

// A word that titles of generated notes often hold.
const std::string TitleWord = Sjis("の");
// The serial line of record 0007 (E0007-3, M0007-1, ...): the whole-text
// searches find it and read every other record to its end. Fuzzy, the
// full-width spelling folds to it.
const std::string SerialWord = "0007-";
const std::string FuzzySerialWord = Sjis("０００７－");

// The high-water mark of the whole process, in kilobytes on Linux. It never falls, so a stage's
// figure includes whatever ran earlier; only a rise from one stage to the next says something
// about that stage.
long PeakKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Holds the application by reference, so the application must outlive it. The message box handler
// captures this object, which must therefore stay where it was built.
class Tour {
public:
    Tour(ui::Application& app, const TourOptions& options, const std::function<void(const TourStage&)>& afterStage)
        : app_(app), options_(options), afterStage_(afterStage) {
        SetMessageBoxHandler([this](std::string_view text, std::string_view caption, unsigned) {
            // A collection with files that cannot be read says so, and the
            // index builder stops at such a file rather than index around it.
            if (!options_.everyFileReadable &&
                (text == Sjis("ファイルが読めません") || text == Sjis("ディスクへ書き込めません、処理を中止します.")))
                return IDOK;
            // Any other box is a fault, a refresh question over stale index files included.
            // Answering Yes lets the tour carry on and find more.
            Fault("message box \"" + Utf8(text) + "\" (" + Utf8(caption) + ")");
            return IDYES;
        });
        // Empty categories are left out here, once for all stages, so the later loops may open hit
        // 1 without asking. If no category has records, the stages still run and are reported.
        for (int category = 0; category < CategoryTotal; ++category)
            if (Count(category) > 0) categories_.push_back(category);
    }
    ~Tour() {
        SetMessageBoxHandler({});
        SetDialogHandler({});
    }

    TourReport Run() {
        Stage("open every category, newest first", [&] {
            std::string detail;
            for (int category : categories_) {
                Open(category);
                Expect(app_.View().shownCount == Count(category), category, "newest first lists every record");
                detail += std::to_string(app_.View().shownCount) + " ";
                Back();
            }
            return detail + "records";
        });
        Stage("oldest first, newest first, 20 pages down and End each", [&] {
            for (int category : categories_) {
                Open(category);
                Command(resources::CmdOldestFirst);
                Expect(app_.View().shownCount == Count(category), category, "oldest first lists every record");
                PageThrough(category);
                Command(resources::CmdNewestFirst);
                Expect(app_.View().shownCount == Count(category), category, "newest first again");
                PageThrough(category);
                Back();
            }
            return std::string();
        });
        // Declared outside the stage because the search after the index build is checked against
        // it.
        std::vector<int> dataFileHits;
        Stage("condition search through the data files", [&] {
            return ConditionSearches(dataFileHits);
        });
        Stage("whole-text search", [&] { return WholeTextSearches(false); });
        Stage("whole-text search, fuzzy", [&] { return WholeTextSearches(true); });
        Stage(options_.everyIndexFile ? "build every index file" : "build the index files of the first fields", [&] {
            int ticked = 0;
            // Called for the settings dialog and again for the builder's progress dialog; the
            // caption tells them apart, so only the first is filled in.
            SetDialogHandler([&](WindowHandle dialog, const DialogTemplate& dialogTemplate) {
                if (dialogTemplate.caption != Sjis("インデックス設定")) return;  // the builder's progress
                for (const IndexBox& box : IndexBoxes()) {
                    // The first field is enough for the next stage, as ConditionSearches fills in
                    // no other.
                    if (!options_.everyIndexFile && box.fieldNumber != 1) continue;
                    CheckDlgButton(dialog, box.id, BST_CHECKED);
                    ++ticked;
                }
                ClickDialogButton(dialog, 1);
            });
            Command(resources::CmdIndex);
            SetDialogHandler({});
            // The number of boxes ticked, not of files written: the builder may stop at a data
            // file it cannot read.
            return std::to_string(ticked) + " index files";
        });
        std::vector<int> indexHits;
        Stage("condition search through the index files", [&] {
            std::string detail = ConditionSearches(indexHits);
            // Compares hit counts category by category, not the records found: {12, 7} against
            // {12, 6} is a fault.
            if (indexHits != dataFileHits) Fault("the two ways of the condition search found different hits");
            return detail;
        });
        Stage("step through records in the record view", [&] { return StepThroughRecords(options_.recordSteps); });
        // Moves the report out, so Run is meant for one call on each Tour.
        return std::move(report_);
    }

private:
    // The records the list shows: the slots that hold one.
    int Count(int category) const { return app_.engine.collection.recordCounts[category]; }

    // SendMessage returns after the command is handled; the messages it left queued are then
    // dispatched, so that checks see the finished view.
    void Command(int id, LongParam longParam = 0) {
        SendMessage(app_.windows.main, WM_COMMAND, static_cast<WordParam>(id), longParam);
        DispatchPendingMessages();
    }
    // Relies on the category commands having consecutive ids in category order.
    void Open(int category) { Command(resources::CmdCategory + category); }
    void Back() { Command(resources::CmdBack); }

    void Key(unsigned virtualKey) {
        SendMessage(app_.windows.main, WM_KEYDOWN, virtualKey, 1);
        // Dispatching after each key lets every page be painted by itself instead of once for the
        // whole run.
        DispatchPendingMessages();
    }
    // Pages down the list, each page painted, then goes to its end, which
    // selects the last hit.
    void PageThrough(int category) {
        for (int page = 0; page < 20; ++page) Key(VK_NEXT);
        Key(VK_END);
        // Rows count from 1, so in a list of 300 the last hit is row 300, not 299.
        Expect(app_.View().selectedRow == Count(category), category, "End selects the last hit");
    }

    // Puts the stage in front; with Expect's prefix a line reads like "whole-text search: EIGA:
    // record 0007 not found".
    void Fault(const std::string& what) { report_.faults.push_back(stage_ + ": " + what); }
    void Expect(bool holds, int category, const std::string& what) {
        if (!holds) Fault(std::string(Categories[category].prefix) + ": " + what);
    }

    // Runs one stage and records it. The name is set before the work so that faults carry it, and
    // time and memory are taken before the callback so that its own cost stays out. The work must
    // return a string, if only an empty one.
    template <typename Work>
    void Stage(const std::string& name, Work work) {
        stage_ = name;
        const auto start = std::chrono::steady_clock::now();
        TourStage stage;
        stage.name = name;
        stage.detail = work();
        stage.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        stage.peakKilobytes = PeakKilobytes();
        if (afterStage_) afterStage_(stage);
        report_.stages.push_back(stage);
    }

    // The first field (the title, the name of the place or dish) holding
    // TitleWord, in every category; the hit counts go to `hits`.
    std::string ConditionSearches(std::vector<int>& hits) {
        std::string detail;
        for (int category : categories_) {
            Open(category);
            const SlotLayout* title = SlotLayoutFor(category, 0);
            if (title == nullptr) {
                // Nothing is added to the hits for this category. The second search skips it too,
                // so both lists still line up.
                Expect(false, category, "no text box for the first field");
                Back();
                continue;
            }
            // Set before the command, because the dialog opens and is answered while the command
            // runs.
            SetDialogHandler([title](WindowHandle dialog, const DialogTemplate&) {
                SetDlgItemText(dialog, title->controlId, TitleWord);
                ClickDialogButton(dialog, SearchButtonId);
            });
            Command(resources::CmdSearch);
            SetDialogHandler({});
            hits.push_back(app_.engine.hits.hitCount);
            Expect(app_.View().viewMode == ViewMode::ResultMode, category, "the list after the search");
            Expect(app_.engine.hits.hitCount <= Count(category), category, "more hits than records");
            detail += std::to_string(app_.engine.hits.hitCount) + " ";
            Back();
        }
        return detail + "hits";
    }

    std::string WholeTextSearches(bool fuzzy) {
        std::string detail;
        for (int category : categories_) {
            Open(category);
            SetDialogHandler([fuzzy](WindowHandle dialog, const DialogTemplate&) {
                SetDlgItemText(dialog, PatternBoxId, fuzzy ? FuzzySerialWord : SerialWord);
                if (fuzzy) CheckDlgButton(dialog, FuzzyBoxId, BST_CHECKED);
                ClickDialogButton(dialog, SearchButtonId);
            });
            Command(resources::CmdSearchAll);
            SetDialogHandler({});
            Expect(app_.engine.hits.hitCount <= Count(category), category, "more hits than records");
            // Record 0007 belongs to data file 0, so a hit is demanded only where that file exists
            // and every file can be read.
            if (options_.everyFileReadable && DataFileExists(app_.engine.collection, category, 0))
                Expect(app_.engine.hits.hitCount > 0, category, "record 0007 not found");
            detail += std::to_string(app_.engine.hits.hitCount) + " ";
            Back();
        }
        return detail + "hits";
    }

    // Opens hit 1 of each category and steps to the next record until the
    // category's share of the steps is done; every step must show the next
    // hit with its text.
    std::string StepThroughRecords(int recordSteps) {
        // Also keeps the division below from dividing by zero.
        if (categories_.empty()) return "no records";
        // Whole division: 60 steps over 6 categories give 10 each, and a remainder is dropped.
        // With fewer steps than categories the share is 0 and records are opened but not stepped
        // through.
        const int share = recordSteps / static_cast<int>(categories_.size());
        int steps = 0;
        std::size_t longest = 0;
        for (int category : categories_) {
            Open(category);
            Command(resources::CmdOpenRecord, MakeLong(1, 0));
            Expect(app_.View().viewMode == ViewMode::RecordMode, category, "the record view opens");
            // From hit 1 there are only Count - 1 steps to take: a share of 10 stays 10 in a list
            // of 100, but a single record allows none.
            const int last = std::min(share, Count(category) - 1);
            for (int step = 1; step <= last; ++step) {
                Command(resources::CmdNext);
                ++steps;
                // Step 1 leads from hit 1 to hit 2, so step n must arrive at n + 1. After a miss
                // each later step would fail as well, so the loop ends with one fault.
                if (app_.View().currentHit != step + 1) {
                    Expect(false, category, "step " + std::to_string(step) + " did not arrive");
                    break;
                }
                const std::size_t shown = GetWindowText(app_.windows.recordEdit).size();
                if (shown == 0 && options_.everyFileReadable)
                    Expect(false, category, "hit " + std::to_string(step + 1) + " shows no text");
                longest = std::max(longest, shown);
            }
            // Two steps back: from the record view to the list, then from the list to the title
            // screen.
            Back();
            Back();
        }
        return std::to_string(steps) + " steps, longest text shown " + std::to_string(longest) + " bytes";
    }

    ui::Application& app_;
    TourOptions options_;
    std::function<void(const TourStage&)> afterStage_;
    // In ascending order and fixed at construction; the hit counts of both condition searches
    // follow this order.
    std::vector<int> categories_;
    std::string stage_;
    TourReport report_;
};

}  // namespace

// The Tour lives only for this call. Handlers the caller had set are replaced and are empty on
// return, so a test that needs its own must set them again afterwards.
TourReport TourCollection(ui::Application& app, const TourOptions& options,
                          const std::function<void(const TourStage&)>& afterStage) {
    Tour tour(app, options, afterStage);
    return tour.Run();
}

}  // namespace karuno::testing
