// The 統計 window over a category: the bars stand for the counts of the
// chosen table, and choosing a bar (a click) or a row of the table (Enter)
// lists exactly the records it counts in the result list.
#include <QApplication>
#include <QComboBox>
#include <QTableWidget>
#include <QTest>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QChartView>
#include <QtCharts/QAbstractBarSeries>

#include <algorithm>
#include <set>
#include <string>

#include "platform/inspect.h"
#include "resources/resource_ids.h"
#include "search/condition_fields.h"
#include "stats/record_stats.h"
#include "tests/support/sjis.h"
#include "tests/ui/program_fixture.h"

namespace karuno::testing {
namespace {

using namespace platform;
namespace ids = karuno::resources;

constexpr int Eiga = 0;

// OpenStats must run before Bars or Labels, since both go through the view pointer it fills in.
// Listed and RecordsOf reduce hits and counted records to the same (file, slot) pairs, so a test
// can compare them directly.
class StatsWindowTest : public ProgramTest {
protected:
    void OpenStats() {
        OpenCategory(Eiga);
        Command(ids::CmdStats);
        window = ChartWindow();
        ASSERT_NE(window, nullptr);
        view = window->findChild<QChartView*>(QStringLiteral("chartView"));
        ASSERT_NE(view, nullptr);
        Settle();
    }
    // Null when the chart has no bar series: value(0) yields null for an empty list and
    // qobject_cast passes null through. Only the first set of the first series is read.
    QBarSet* Bars() const {
        auto* series = qobject_cast<QAbstractBarSeries*>(view->chart()->series().value(0));
        return series == nullptr || series->barSets().isEmpty() ? nullptr : series->barSets()[0];
    }
    // The category axis is found by its type, so the order in which the chart holds its axes
    // doesn't matter.
    QStringList Labels() const {
        for (QAbstractAxis* axis : view->chart()->axes())
            if (auto* names = qobject_cast<QBarCategoryAxis*>(axis)) return names->categories();
        return {};
    }
    // Hits are numbered from 1 to hitCount inclusive. The set drops order and repeats, so a record
    // listed twice doesn't show here.
    std::set<std::pair<int, int>> Listed() const {
        std::set<std::pair<int, int>> listed;
        for (int hit = 1; hit <= app->engine.hits.hitCount; ++hit) listed.insert({Hit(hit).fileNumber, Hit(hit).slot});
        return listed;
    }
    static std::set<std::pair<int, int>> RecordsOf(const StatsRow& row) {
        std::set<std::pair<int, int>> records;
        for (const RecordRef& record : row.records) records.insert({record.fileNumber, record.slot});
        return records;
    }
    // Matches a row by its value converted to UTF-8, the form the labels can be compared in. An
    // unknown value fails the test but still returns the first row, so the table must not be
    // empty. The result refers into `table`, which has to outlive it.
    const StatsRow& RowOf(const StatsTable& table, const QString& value) const {
        const auto row = std::find_if(table.rows.begin(), table.rows.end(),
                                      [&](const StatsRow& r) { return QString::fromStdString(Utf8(r.value)) == value; });
        EXPECT_NE(row, table.rows.end()) << value.toStdString();
        return row == table.rows.end() ? table.rows.front() : *row;
    }

    QWidget* window = nullptr;
    QChartView* view = nullptr;
};

TEST_F(StatsWindowTest, BarsCountEachYearAndTheTallestListsExactlyItsRecords) {
    Start();
    OpenStats();
    const StatsTable years = CountCategory(app->engine.collection, Eiga, StatsBy::Year);
    ASSERT_GT(years.rows.size(), 1u);
    QBarSet* bars = Bars();
    ASSERT_NE(bars, nullptr);
    const QStringList labels = Labels();
    // A run of years has an empty category at either end.
    ASSERT_EQ(bars->count(), static_cast<int>(years.rows.size()) + 2) << "every year has its bar";
    ASSERT_EQ(labels.size(), bars->count());
    // Counts can't be negative, so a sum of zero means both end bars are empty.
    EXPECT_EQ(bars->at(0) + bars->at(bars->count() - 1), 0.0);
    // Index 0 is the empty end category, so the search starts at 1 and stops before the last bar.
    // On a tie the leftmost bar stays: heights 0, 2, 5, 5, 0 give 2.
    int tallest = 1;
    for (int bar = 1; bar + 1 < bars->count(); ++bar) {
        const StatsRow& row = RowOf(years, labels[bar]);
        EXPECT_EQ(bars->at(bar), static_cast<double>(row.records.size())) << labels[bar].toStdString();
        if (bars->at(bar) > bars->at(tallest)) tallest = bar;
    }
    // The table beside the chart holds the same numbers, most first.
    auto* grid = window->findChild<QTableWidget*>(QStringLiteral("chartTable"));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rowCount(), static_cast<int>(years.rows.size()));
    EXPECT_EQ(grid->item(0, 1)->text().toInt(), static_cast<int>(years.rows[0].records.size()));
    EXPECT_FALSE(view->accessibleName().isEmpty());

    // A click in the middle of the tallest bar.
    QChart* chart = view->chart();
    // A bar is centred on its index along the x axis, so bar 3 with 8 records is aimed at (3, 4).
    // The point then goes from chart to scene to viewport coordinates, and the viewport is what
    // receives the mouse events.
    const QPointF inChart = chart->mapToPosition(QPointF(tallest, bars->at(tallest) / 2), chart->series()[0]);
    const QPoint point = view->mapFromScene(chart->mapToScene(inChart));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
    Settle();

    EXPECT_EQ(View().viewMode, ViewMode::ResultMode);
    // The row is looked up by label because a bar's index is not its row's index in the table.
    EXPECT_EQ(Listed(), RecordsOf(RowOf(years, labels[tallest])));
    EXPECT_EQ(View().shownCount, static_cast<int>(RowOf(years, labels[tallest]).records.size()));
    EXPECT_EQ(ChartWindow(), nullptr) << "the chart window closes on its choice";
    Command(ids::CmdBack);
    EXPECT_EQ(View().viewMode, ViewMode::TitleMode);
}

TEST_F(StatsWindowTest, EnterOnATableRowOfAFieldListsItsRecords) {
    Start();
    OpenStats();
    auto* choice = window->findChild<QComboBox*>(QStringLiteral("chartChoice"));
    auto* grid = window->findChild<QTableWidget*>(QStringLiteral("chartTable"));
    ASSERT_NE(choice, nullptr);
    ASSERT_NE(grid, nullptr);
    // 監督, a field line whose values repeat.
    const CategoryField* director = FindField(Eiga, Sjis("監督"));
    ASSERT_NE(director, nullptr);
    QStringList choices;
    for (int i = 0; i < choice->count(); ++i) choices << choice->itemText(i);
    EXPECT_EQ(choices.count(QStringLiteral("分類")), 1) << "the genre line is counted by its words, once";
    EXPECT_FALSE(choices.contains(QStringLiteral("年　"))) << "nor the year line a second time";
    const int index = choice->findText(QStringLiteral("監督"));
    // findText gives -1 for a missing entry, and setting that index would clear the choice.
    ASSERT_GE(index, 0);
    choice->setCurrentIndex(index);
    Settle();
    const StatsTable table = CountCategory(app->engine.collection, Eiga, StatsBy::Field, director->slot);
    // Row index 2 is chosen below, so at least three rows are needed.
    ASSERT_GT(table.rows.size(), 2u);
    // Only the bars are capped; the grid keeps a row for every value. With 35 values there are 35
    // rows and at most 20 bars.
    EXPECT_LE(Bars()->count(), 20) << "the top values as bars";
    ASSERT_EQ(grid->rowCount(), static_cast<int>(table.rows.size()));

    grid->setFocus();
    grid->setCurrentCell(2, 0);
    QTest::keyClick(grid, Qt::Key_Return);
    Settle();
    EXPECT_EQ(Listed(), RecordsOf(table.rows[2]));
    EXPECT_EQ(View().viewMode, ViewMode::ResultMode);
}

// Under a dark colour scheme the chart is dark like the rest of the
// window, its bars in the scheme's highlight.
TEST_F(StatsWindowTest, UnderADarkPaletteTheChartIsDarkWithBarsInTheHighlight) {
    const QPalette light = QApplication::palette();
    // The palette belongs to the whole application and is set before Start, so the windows are
    // created under it.
    QApplication::setPalette(DarkPalette(light));
    Start();
    OpenStats();
    const QImage image = view->grab().toImage();
    // Restored before the next ASSERT, which returns from the test on failure and would leave
    // later tests in the dark palette.
    QApplication::setPalette(light);
    ASSERT_FALSE(image.isNull());
    int barPixels = 0;
    long lightness = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Adds 1 for an exact colour match only; blended edge pixels don't count.
            barPixels += pixel == QColor(200, 120, 0);
            lightness += pixel.lightness();
        }
    // Widened before multiplying, so the product isn't computed in int.
    const long pixels = static_cast<long>(image.width()) * image.height();
    // More than 2% of the image: at 600 x 400, over 4800 of 240000 pixels.
    EXPECT_GT(barPixels, pixels / 50) << "the bars are drawn in the highlight";
    // Mean lightness on a scale of 0 to 255, where white alone would give 255.
    EXPECT_LT(lightness / pixels, 100) << "the chart is dark";
}

}  // namespace
}  // namespace karuno::testing
