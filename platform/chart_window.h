#pragma once
// The chart window: what a table of counts holds, drawn as bars (Qt
// Charts) and listed beside them as a table for those who would rather
// read, with a box choosing what is counted. A click on a bar, or Enter or
// a double click on a row of the table, reports that row. One window at a
// time, beside the program's windows; the layer never waits for it.

#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace karuno::platform {

// One table: its caption and value heading, and its rows, most first.
// Texts are code page 932.
struct ChartTable {
    std::string caption;
    std::string valueHeading;
    std::vector<std::string> values;
    std::vector<int> counts;
    // The rows drawn as bars (the table lists every row): indices into
    // values, in the order drawn from the top, or from the left when
    // `upright`.
    std::vector<int> barRows;
    bool upright = false;  // bars standing over their values (years) rather than lying beside them
};

struct ChartWindowSpec {
    std::string title;                 // code page 932
    std::vector<std::string> choices;  // what can be counted, code page 932
    int chosen = 0;
    std::function<ChartTable(int choice)> tableOf;
    // A row chosen: the choice shown and the row's index in its table.
    std::function<void(int choice, int row)> onRow;
};

// Opens the chart window over `owner` (closing one already open) and
// returns at once.
void ShowChartWindow(WindowHandle owner, ChartWindowSpec spec);
// Closes the chart window when it is open.
void CloseChartWindow();

}  // namespace karuno::platform
