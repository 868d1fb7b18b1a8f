// index: what the INDEX dialog and the refresh question start, and a look
// at the index files present.
#include <cerrno>
#include <ostream>

#include "collection/index_files.h"
#include "indexing/index_builder.h"
#include "indexing/index_selection.h"
#include "tools/krn/commands.h"
#include "tools/krn/field_names.h"
#include "tools/krn/machine_rows.h"

namespace karuno::krn {

namespace {

// The builder's progress text on standard error: drawn in place on a
// terminal and wiped at the end, as lines with -v, a few times a second at
// most either way.
class ConsoleProgress : public IndexProgress {
public:
    explicit ConsoleProgress(const Context& context) : context_(context), line_(context.io.err) {}
    void ShowProgress(std::string_view sjisText) override {
        if (!context_.ShowsCounts() || !pace_.Due()) return;
        if (context_.ShowsLiveProgress())
            line_.Show(context_.Printed(sjisText));
        else
            context_.io.err << context_.Printed(sjisText) << '\n';
    }
    void Finish() { line_.Clear(); }

private:
    const Context& context_;
    ProgressPace pace_;
    LiveLine line_;
};

// Runs the builder tick by tick to its end, as its dialog's timer does.
int Build(const Context& context, Engine& engine, BuildMode mode, int category, const IndexPlan& plan) {
    ConsoleUi ui(context);
    ConsoleProgress progress(context);
    IndexBuilder builder;
    BeginIndexBuild(builder, mode, category);
    TickOutcome outcome = TickOutcome::Continue;
    while (outcome == TickOutcome::Continue) {
        // A message of this tick is about the index file it works on.
        if (builder.buildCategory < CategoryTotal)
            ui.SetSubject(IndexFilePath(engine.collection.dataDir, builder.buildCategory, builder.buildField + 1));
        errno = 0;
        outcome = IndexBuildTick(builder, engine.collection, plan, ui, progress);
        if (ui.MessagesShown() != 0) progress.Finish();
    }
    return outcome == TickOutcome::Finished ? ExitDone : ExitUsage;
}

}  // namespace

int RefreshIndexFiles(const Context& context, Engine& engine, int category) {
    engine.curCategory = category;
    return Build(context, engine, BuildMode::RefreshMode, category, IndexPlan{});
}

namespace {

int SetIndexes(const Context& context, Engine& engine, int category) {
    const auto& positional = context.args.Positional();
    // Every other category keeps the boxes its index files tick; this one
    // gets exactly the fields named.
    IndexTicks ticks = TicksFromIndexFiles(engine.collection);
    const auto boxes = IndexBoxes();
    for (std::size_t i = 0; i < boxes.size(); ++i)
        if (boxes[i].category == category) ticks[i] = false;
    for (std::size_t p = 2; p < positional.size(); ++p) {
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
    const RowFormat format = RowFormatOf(context);
    const MachineRows machine(context, format, IndexColumns());
    for (int c = 0; c < CategoryTotal; ++c) {
        const IndexTrust trust = CheckIndexTrust(engine.collection, c);
        const bool stale = trust.doubt != IndexDoubt::None;
        std::string line = std::string(Categories[c].displayName) + ":";
        bool any = false;
        for (int f = 1; f <= Categories[c].slotCount; ++f) {
            if (!engine.collection.listing.Find(IndexFilePath(engine.collection.dataDir, c, f))) continue;
            const bool field = f <= Categories[c].fieldCount;
            const std::string name = FileName(IndexFilePath(engine.collection.dataDir, c, f));
            if (format != RowFormat::Text) {
                machine.Write({Cell::Text(Categories[c].prefix), Cell::Text(name), Cell::Number(f - 1),
                               field ? Cell::Text(std::string(AsciiFieldKey(c, f - 1))) : Cell::Null(),
                               Cell::Boolean(stale)});
                continue;
            }
            line.append(" ").append(name).append("(").append(field ? FieldKey(c, f - 1) : "?").append(")");
            any = true;
        }
        if (format != RowFormat::Text) continue;
        if (!any)
            line += " no index files";
        else
            line += stale ? " - stale, refresh it (" + DescribeIndexDoubt(trust) + ")" : " - up to date";
        context.PrintLine(line);
    }
}

}  // namespace

int RunIndex(Context& context) {
    // DIR is given when the first argument is no action (and -C does not
    // name the folder).
    const bool dirGiven = !context.args.Value(Flag::Collection) && !context.args.Positional().empty() &&
                          context.args.Positional()[0] != "set" && context.args.Positional()[0] != "refresh" &&
                          context.args.Positional()[0] != "status";
    const std::string dir = TakeCollectionDir(context, dirGiven);
    const auto& positional = context.args.Positional();
    if (positional.empty()) throw UsageError{"too few arguments (see --help)"};
    Engine engine;
    StartEngine(engine, CollectionDir(dir));
    NoteEmptyCollection(context, engine.collection, -1);
    const std::string& action = positional[0];
    if (action == "status") {
        context.args.ExpectCount(1, 1);
        PrintStatus(context, engine);
        return ExitDone;
    }
    if (action != "set" && action != "refresh")
        throw UsageError{"krn index DIR takes set, refresh or status, not \"" + action + "\""};
    if (action != "status" && context.args.Value(Flag::RowFormat))
        throw UsageError{"--format belongs to krn index status"};
    const int category = ParseCategory(context, context.args.At(1, "CATEGORY"));
    engine.curCategory = category;
    if (action == "refresh") {
        context.args.ExpectCount(2, 2);
        return RefreshIndexFiles(context, engine, category);
    }
    return SetIndexes(context, engine, category);
}

}  // namespace karuno::krn
