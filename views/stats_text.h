#pragma once
// A statistics table as both programs show it: the caption naming what is
// counted, aligned text rows for a terminal, and an SVG bar chart that a
// user can open or put on a page (its labels as text, every byte of a value
// escaped, valid for whatever the records hold).

#include <string>
#include <vector>

#include "stats/record_stats.h"

namespace karuno {

// What the table counts, in Shift-JIS: "映画: 年ごとの件数 (250件中)".
std::string StatsCaption(const StatsTable& table);
// The value column's heading, Shift-JIS: "年", "分類", the field's label.
std::string StatsValueHeading(const StatsTable& table);
// The first `top` rows (every row for 0) as text: the value padded to the
// widest, its count right-aligned, and a bar of '#' scaled to the largest
// count.
std::vector<std::string> StatsTextLines(const StatsTable& table, int top);
// The first `top` rows as an SVG document (UTF-8): one horizontal bar a
// value, its label and count beside it, the caption above.
std::string StatsSvg(const StatsTable& table, int top);

}  // namespace karuno
