// index: what the INDEX dialog and the refresh question start, and a look
// at the index files present.
#include <ostream>

#include "collection/index_files.h"
#include "indexing/index_builder.h"
#include "indexing/index_selection.h"
#include "tools/krn/commands.h"
#include "tools/krn/field_names.h"

namespace karuno::krn {

namespace {

// The builder's progress text, one line each, on standard error.
class ConsoleProgress : public IndexProgress {
public:
    explicit ConsoleProgress(const Context& context) : context_(context) {}
    void ShowProgress(std::string_view sjisText) override {
        context_.io.err << context_.Printed(sjisText) << '\n';
    }

private:
    const Context& context_;
};

// Runs the builder tick by tick to its end, as its dialog's timer does.
int Build(const Context& context, Engine& engine, BuildMode mode, int category, const IndexPlan& plan) {
    ConsoleUi ui(context);
    ConsoleProgress progress(context);
    IndexBuilder builder;
    BeginIndexBuild(builder, mode, category);
    TickOutcome outcome = TickOutcome::Continue;
    while (outcome == TickOutcome::Continue) outcome = IndexBuildTick(builder, engine, plan, ui, progress);
    return outcome == TickOutcome::Finished ? ExitDone : ExitUsage;
}

int SetIndexes(const Context& context, Engine& engine, int category) {
    const auto& positional = context.args.Positional();
    // Every other category keeps the boxes its index files tick; this one
    // gets exactly the fields named.
    IndexTicks ticks = TicksFromIndexFiles(engine.collection);
    const auto boxes = IndexBoxes();
    for (std::size_t i = 0; i < boxes.size(); ++i)
        if (boxes[i].category == category) ticks[i] = false;
    for (std::size_t p = 3; p < positional.size(); ++p) {
        const std::string name = context.ToSjis(positional[p], "the field name");
        const int line = ResolveField(category, name, positional[p]);
        std::size_t i = 0;
        while (i < boxes.size() && !(boxes[i].category == category && boxes[i].fieldNumber == line + 1)) ++i;
        if (i == boxes.size())
            throw UsageError{std::string("\"") + positional[p] + "\" has no index file: the INDEX dialog offers no box for it"};
        ticks[i] = true;
    }
    return Build(context, engine, BuildMode::PlanMode, category, IndexPlanFromTicks(ticks));
}

void PrintStatus(const Context& context, const Engine& engine) {
    for (int c = 0; c < CategoryTotal; ++c) {
        std::string line = std::string(Categories[c].displayName) + ":";
        bool any = false;
        for (int f = 1; f <= Categories[c].slotCount; ++f) {
            if (!FindCollectionFile(IndexFilePath(engine.collection.dataDir, c, f))) continue;
            const std::string field = f <= Categories[c].fieldCount ? FieldKey(c, f - 1) : "?";
            line.append(" ").append(FileName(IndexFilePath(engine.collection.dataDir, c, f)));
            line.append("(").append(field).append(")");
            any = true;
        }
        if (!any)
            line += " no index files";
        else
            line += IndexIsStale(engine.collection, c) ? " - stale, refresh it" : " - up to date";
        context.PrintLine(line);
    }
}

}  // namespace

int RunIndex(Context& context) {
    const auto& positional = context.args.Positional();
    if (positional.size() < 2) throw UsageError{"too few arguments (see --help)"};
    Engine engine;
    StartEngine(engine, CollectionDir(positional[0]));
    const std::string& action = positional[1];
    if (action == "status") {
        context.args.ExpectCount(2, 2);
        PrintStatus(context, engine);
        return ExitDone;
    }
    if (action != "set" && action != "refresh")
        throw UsageError{"krn index DIR takes set, refresh or status, not \"" + action + "\""};
    const int category = ParseCategory(context, context.args.At(2, "CATEGORY"));
    engine.view.curCategory = category;
    if (action == "refresh") {
        context.args.ExpectCount(3, 3);
        return Build(context, engine, BuildMode::RefreshMode, category, IndexPlan{});
    }
    return SetIndexes(context, engine, category);
}

}  // namespace karuno::krn
