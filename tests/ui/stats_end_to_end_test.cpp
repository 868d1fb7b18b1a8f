// The 統計 window of the real program on an X server of its own, worked as
// a user works it: 映画 of the sample collection opened, Ctrl+T, the bars
// read off the screen and held against the counts of the engine, the
// tallest bar clicked with the pointer, and the list walked record by
// record (a memo typed into each, 次へ to the next): the records that get
// the memo are exactly those the bar counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "collection/empty_slots.h"
#include "collection/memo_store.h"
#include "stats/record_stats.h"
#include "tests/support/sjis.h"
#include "tests/ui/program_on_x.h"

namespace karuno::testing {
namespace {

constexpr int Eiga = 0;
constexpr const char* StatsTitle = "統計 - 映　画";
constexpr const char* Mark = "s";

// A bar of the chart as the screen shows it: its columns and its rows.
struct ShownBar {
    int left = 0;
    int right = 0;  // past the last column
    int top = 0;
    int bottom = 0;  // past the last row
};

// A pixel of a bar: a strongly coloured one (the highlight), never the
// greys and black of the background, grid, text and axes.
bool BarPixel(std::uint32_t rgb) {
    const int r = static_cast<int>(rgb >> 16 & 0xFF);
    const int g = static_cast<int>(rgb >> 8 & 0xFF);
    const int b = static_cast<int>(rgb & 0xFF);
    return std::max({r, g, b}) - std::min({r, g, b}) > 100;
}

// The bars standing in the chart, from the left: runs of columns holding
// bar pixels that end on the row where most of them end, the axis (the
// table's highlighted row, beside the chart, is coloured too).
std::vector<ShownBar> BarsOf(const WindowPixels& shown) {
    std::vector<ShownBar> bars;
    ShownBar bar;
    bool inBar = false;
    for (int x = 0; x <= shown.width; ++x) {
        int top = shown.height;
        int bottom = 0;
        for (int y = 0; x < shown.width && y < shown.height; ++y) {
            if (!BarPixel(shown.At(x, y))) continue;
            top = std::min(top, y);
            bottom = y + 1;
        }
        if (bottom > 0 && !inBar) bar = {x, x, top, bottom};
        if (bottom > 0) {
            bar.top = std::min(bar.top, top);
            bar.bottom = std::max(bar.bottom, bottom);
            inBar = true;
            continue;
        }
        if (inBar) bars.push_back({bar.left, x, bar.top, bar.bottom});
        inBar = false;
    }
    std::map<int, int> runsEndingAt;
    for (const ShownBar& run : bars) ++runsEndingAt[run.bottom];
    const auto axis = std::max_element(runsEndingAt.begin(), runsEndingAt.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    if (axis != runsEndingAt.end())
        std::erase_if(bars, [&](const ShownBar& run) { return run.bottom != axis->first; });
    return bars;
}

using Records = std::set<std::pair<int, int>>;

// The records of 映画 whose memo is `memo`.
Records RecordsWithMemo(const Collection& collection, const std::string& memo) {
    Records records;
    MemoStore memos;
    LoadMemoMap(memos, collection, Eiga);
    for (int file = 0; file < FilesPerCategory; ++file) {
        if (!DataFileExists(collection, Eiga, file)) continue;
        LoadMemoBlock(memos, file);
        for (int slot = 0; slot < SlotsPerFile; ++slot)
            if (MemoEntry(memos, slot) == memo) records.insert({file, slot});
    }
    return records;
}

TEST(StatsEndToEnd, TheBarsOfTheSampleAndTheTallestListsExactlyItsRecords) {
    ProgramOnX program;
    ASSERT_NO_FATAL_FAILURE(program.Start(generator::SampleOptions()));
    Collection collection;
    collection.dataDir = program.dir.path();
    ScanCollection(collection);
    CountRecords(collection);
    const StatsTable years = CountCategory(collection, Eiga, StatsBy::Year);
    ASSERT_GT(years.rows.size(), 2u);
    ASSERT_GT(years.rows[0].records.size(), years.rows[1].records.size()) << "the sample has one tallest year";
    // The bars stand in the order of the years.
    std::vector<StatsRow> byYear = years.rows;
    std::sort(byYear.begin(), byYear.end(), [](const StatsRow& a, const StatsRow& b) { return a.value < b.value; });

    XServer& x = program.x;
    x.Key(KeyReturn);           // 映画
    x.Key('t', {KeyControl});  // 統計
    const xcb_window_t chart = x.WaitForWindow(StatsTitle);
    ASSERT_NE(chart, 0u) << "no chart window";
    std::vector<ShownBar> bars;
    WaitFor([&] {
        bars = BarsOf(x.Grab(chart));
        return bars.size() == byYear.size();
    });
    ASSERT_EQ(bars.size(), byYear.size()) << "a bar for each year";
    // Each bar as tall as its count: one count is the tallest bar's height
    // over its count, give or take the pixel of the bars' smoothed edges.
    const auto tallest = std::max_element(bars.begin(), bars.end(), [](const ShownBar& a, const ShownBar& b) {
        return a.bottom - a.top < b.bottom - b.top;
    });
    const double perRecord = static_cast<double>(tallest->bottom - tallest->top) / years.rows[0].records.size();
    ASSERT_GT(perRecord, 4.0) << "the bars are too low to be read";
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const double height = bars[i].bottom - bars[i].top;
        EXPECT_NEAR(height / perRecord, static_cast<double>(byYear[i].records.size()), 0.25)
            << Utf8(byYear[i].value);
    }
    ASSERT_EQ(byYear[static_cast<std::size_t>(tallest - bars.begin())].value, years.rows[0].value);

    // The pointer clicks the middle of the tallest bar; the chart window
    // closes and the list holds the bar's records.
    const ScreenRect at = x.Geometry(chart);
    x.Click(at.x + (tallest->left + tallest->right) / 2, at.y + (tallest->top + tallest->bottom) / 2);
    ASSERT_TRUE(x.WaitUntilGone(StatsTitle)) << "the chart window stays after the click";
    ASSERT_TRUE(x.WaitForFocus(program.main));

    // Hit 1 opened; a mark in its memo; 次へ (Alt+N) to the next hit,
    // which saves the memo; as many times as the bar counts, then a mark
    // once more: at the end of the list 次へ stays on the last hit, which
    // gets it twice. Back to the list, which saves the last memo. A list
    // longer or shorter than the bar leaves another record marked, or one
    // of its own without the mark.
    const std::size_t count = years.rows[0].records.size();
    x.Key(KeyReturn);
    for (std::size_t hit = 0; hit < count; ++hit) {
        x.Type(Mark);
        x.Key('n', {KeyAlt});
    }
    x.Type(Mark);
    x.Key(KeyEscape);
    const std::string twice = std::string(Mark) + Mark;
    Records expected;
    for (const RecordRef& record : years.rows[0].records) expected.insert({record.fileNumber, record.slot});
    Records once, last, marked;
    WaitFor([&] {
        once = RecordsWithMemo(collection, Mark);
        last = RecordsWithMemo(collection, twice);
        marked = once;
        marked.insert(last.begin(), last.end());
        return marked == expected && last.size() == 1;
    });
    EXPECT_EQ(marked, expected);
    EXPECT_EQ(last.size(), 1u) << "the last hit is the end of the list";
}

}  // namespace
}  // namespace karuno::testing
