/*
 * Counts the open category's records by a chosen property, draws the counts as a chart and turns a
 * chosen row into the result list. RunStatsWindow gives the chart window two callbacks that share
 * one table: the first counts and stores it, the second hands it to ListStatsRow with the row. Row
 * numbers are indexes into the table's rows throughout, so the bars can be drawn in another order
 * without changing which records a row names.
 */
#include "ui/stats_window.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include "browse/browse_list.h"
#include "collection/category_fields.h"
#include "platform/chart_window.h"
#include "ui/list_find.h"
#include "ui/list_scroll.h"
#include "ui/record_view.h"
#include "views/stats_text.h"

namespace karuno::ui {

using namespace platform;

namespace {

struct Counted {
    StatsBy by;
    // The slot of the field line for StatsBy::Field, -1 for the other kinds.
    int field;
};

// What the category can be counted by, years first.
std::vector<Counted> ChoicesOf(int category) {
    std::vector<Counted> choices;
    const int yearField = Categories[category].yearField;
    if (yearField != NoYearField) choices.insert(choices.end(), {{StatsBy::Year, -1}, {StatsBy::Decade, -1}});
    const bool genres = !GenreWords(category).empty();
    if (genres) choices.push_back({StatsBy::Genre, -1});
    // The line of the genre boxes is counted by its words already.
    for (const CategoryField& field : CategoryFields(category)) {
        const bool genreLine = genres && field.control == FieldControl::CheckBoxes;
        // The year's line is left out because years and decades already cover it; a slot at or
        // past fieldCount is no line of this category.
        if (field.slot < Categories[category].fieldCount && field.slot != yearField && !genreLine)
            choices.push_back({StatsBy::Field, field.slot});
    }
    choices.insert(choices.end(), {{StatsBy::Memo, -1}, {StatsBy::Rating, -1}});
    return choices;
}

bool ByTime(const StatsTable& table) { return table.by == StatsBy::Year || table.by == StatsBy::Decade; }

// Years and decades are drawn in their order, every one, the oldest
// first; other tables their first TopBars rows, most first.
std::vector<int> BarRows(const StatsTable& table) {
    // Indexes are sorted or cut here, never the table's own rows. Rows valued 1999, 1987, 2003
    // give 1, 0, 2; a field table of 45 rows gives 0 to 19.
    std::vector<int> rows(table.rows.size());
    std::iota(rows.begin(), rows.end(), 0);
    if (ByTime(table)) {
        std::sort(rows.begin(), rows.end(), [&](int a, int b) { return table.rows[a].value < table.rows[b].value; });
    } else if (rows.size() > static_cast<std::size_t>(TopBars)) {
        rows.resize(TopBars);
    }
    return rows;
}

ChartTable ChartOf(const StatsTable& table) {
    ChartTable chart{StatsCaption(table), StatsValueHeading(table), {}, {}, BarRows(table), ByTime(table)};
    for (const StatsRow& row : table.rows) {
        chart.values.push_back(row.value);
        chart.counts.push_back(static_cast<int>(row.records.size()));
    }
    return chart;
}

}  // namespace

void ListStatsRow(Application& app, const StatsTable& table, int row) {
    Engine& engine = app.engine;
    // The chart can outlive a change of category, and its file and slot numbers would then name
    // records of another one.
    if (row < 0 || static_cast<std::size_t>(row) >= table.rows.size() || table.category != engine.curCategory) return;
    // Must come before ShowFoundHits replaces the list, while the hit shown is still the record
    // the memo belongs to.
    if (engine.view.viewMode == ViewMode::RecordMode) SaveShownMemo(app);
    EndListFind(app);
    std::vector<FoundRecord> found;
    for (const RecordRef& record : table.rows[static_cast<std::size_t>(row)].records)
        found.push_back({record.fileNumber, record.slot, 0});
    ShowFoundHits(engine, found, {});
    // The total is the number of records the count went over, not the number in this row.
    engine.view.totalCount = static_cast<std::uint16_t>(table.recordsRead);
    ApplyListScrollRange(app);
    app.FullRepaint();
    SetFocus(app.windows.boxList);
}

void RunStatsWindow(Application& app) {
    if (app.engine.view.viewMode == ViewMode::TitleMode) return;
    const int category = app.engine.curCategory;
    const std::vector<Counted> choices = ChoicesOf(category);
    // The table last drawn, for the row a click names.
    auto shown = std::make_shared<StatsTable>();
    ChartWindowSpec spec;
    spec.title = std::string("\x93\x9D\x8Cv - ") + Categories[category].displayName;  // 統計 - 映　画
    // A table without rows, made just to get its heading.
    for (const Counted& choice : choices) spec.choices.push_back(StatsValueHeading({category, choice.by, choice.field, 0, {}}));
    spec.tableOf = [&app, category, choices, shown](int choice) {
        const Counted& counted = choices[static_cast<std::size_t>(choice)];
        *shown = CountCategory(app.engine.collection, category, counted.by, counted.field);
        return ChartOf(*shown);
    };
    spec.onRow = [&app, shown](int, int row) {
        // Copied before the window closes, so that the rows listed no longer depend on shown.
        const StatsTable table = *shown;
        CloseChartWindow();
        BringWindowToTop(app.windows.main);
        ListStatsRow(app, table, row);
    };
    ShowChartWindow(app.windows.main, std::move(spec));
}

}  // namespace karuno::ui
