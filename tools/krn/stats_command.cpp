// stats: counts of a category's records by year, genre word, field value,
// memo and rating, as text, rows or an SVG bar chart.
#include <vector>

#include "browse/engine.h"
#include "stats/record_stats.h"
#include "tools/krn/commands.h"
#include "tools/krn/field_names.h"
#include "tools/krn/machine_rows.h"
#include "views/stats_text.h"

namespace karuno::krn {

namespace {

constexpr int MaxTop = 100000;

struct StatsAsked {
    StatsBy by = StatsBy::Year;
    std::string field{};  // a field's name (Shift-JIS), for StatsBy::Field
    std::string shownField{};
};

StatsAsked ParseBy(const Context& context) {
    const std::string key = context.args.Value(Flag::StatsBy).value_or("year");
    if (key == "year") return {StatsBy::Year};
    if (key == "decade") return {StatsBy::Decade};
    if (key == "genre") return {StatsBy::Genre};
    if (key == "memo") return {StatsBy::Memo};
    if (key == "rating") return {StatsBy::Rating};
    return {StatsBy::Field, context.ToSjis(key, "--by"), key};
}

constexpr ColumnDef StatsColumns[] = {
    {"category", "the category's four-letter name (EIGA)"},
    {"value", "the value counted: a year, a genre word, a name"},
    {"count", "how many records hold it"},
};

// The table asked for in `category`; a field the category has not is
// refused, unless every category is counted (it then counts nothing there).
std::optional<StatsTable> TableOf(const Engine& engine, int category, const StatsAsked& asked, bool every) {
    int field = -1;
    if (asked.by == StatsBy::Field) {
        if (every) {
            try {
                field = ResolveField(category, asked.field, asked.shownField);
            } catch (const UsageError&) {
                return std::nullopt;
            }
        } else {
            field = ResolveField(category, asked.field, asked.shownField);
        }
        if (field >= Categories[category].fieldCount)
            throw UsageError{"--by memo counts the records with and without a memo; the memo is no field to count by"};
    }
    if ((asked.by == StatsBy::Year || asked.by == StatsBy::Decade) && Categories[category].yearField == NoYearField) {
        if (every) return std::nullopt;
        throw UsageError{std::string(Categories[category].prefix) + " has no year field: count it by genre, memo, "
                         "rating or a field"};
    }
    return CountCategory(engine.collection, category, asked.by, field);
}

}  // namespace

int RunStats(Context& context) {
    context.args.ExpectCount(1, 2);
    const std::string dir = TakeCollectionDir(context, context.args.Positional().size() == 2);
    const std::string categoryName = context.args.At(0, "CATEGORY");
    const bool every = IsEveryCategory(categoryName);
    const int only = every ? -1 : ParseCategory(context, categoryName);
    const StatsAsked asked = ParseBy(context);
    const int top = context.args.Value(Flag::Top) ? ParseNumber(*context.args.Value(Flag::Top), 1, MaxTop, "--top") : 0;
    const std::string format = context.args.Value(Flag::StatsFormat).value_or("text");
    if (format == "svg" && every) throw UsageError{"stats ALL --format svg: one chart is one category; name it"};

    Engine engine;
    StartEngine(engine, CollectionDir(dir));
    NoteEmptyCollection(context, engine.collection, only);
    const RowFormat rows = format == "jsonl" ? RowFormat::JsonLines : format == "tsv" ? RowFormat::Tsv : RowFormat::Text;
    const MachineRows machine(context, rows, StatsColumns);
    for (int c = every ? 0 : only; c < (every ? CategoryTotal : only + 1); ++c) {
        const std::optional<StatsTable> table = TableOf(engine, c, asked, every);
        if (!table) continue;
        if (format == "svg") {
            context.io.out << StatsSvg(*table, top);
            continue;
        }
        if (rows != RowFormat::Text) {
            const std::size_t shown = top > 0 ? std::min<std::size_t>(table->rows.size(), top) : table->rows.size();
            for (std::size_t i = 0; i < shown; ++i)
                machine.Write({Cell::Text(Categories[c].prefix), Cell::Text(table->rows[i].value),
                               Cell::Number(static_cast<std::int64_t>(table->rows[i].records.size()))});
            continue;
        }
        context.PrintLine(StatsCaption(*table));
        for (const std::string& line : StatsTextLines(*table, top)) context.PrintLine(line);
    }
    return ExitDone;
}

}  // namespace karuno::krn
