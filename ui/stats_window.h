#pragma once
// The 統計 window (CmdStats) over the current category: records per year
// and per decade, per genre word, per value of a field line, with or
// without a memo, per rating. Choosing a bar or a row of its table lists
// exactly the records it counts, as a search lists its hits.

#include "stats/record_stats.h"
#include "ui/application.h"

namespace karuno::ui {

// At most this many bars for a table other than years and decades.
inline constexpr int TopBars = 20;

void RunStatsWindow(Application& app);

// The records of `table`'s row `row` as the list's hits, shown from the
// top in the result list.
void ListStatsRow(Application& app, const StatsTable& table, int row);

}  // namespace karuno::ui
