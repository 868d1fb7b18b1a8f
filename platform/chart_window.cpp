// The chart window: a box choosing what is counted, the bars of the chosen
// table (lying, so that long names stay readable, the largest at the top;
// or standing, for a run of years) and the table's numbers beside them. Its colours follow the
// desktop's palette as the painted windows do.
#include "platform/chart_window.h"
#include "platform/inspect.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QHorizontalBarSeries>
#include <QtCharts/QValueAxis>

#include <memory>

#include "platform/internal/qt_text.h"
#include "platform/internal/state.h"

namespace karuno::platform {

using namespace detail;

namespace {

constexpr int WindowWidth = 900;
constexpr int WindowHeight = 560;
constexpr int MostLabelledBars = 25;  // more bars than this carry no count of their own
constexpr int NoRow = -1;             // an empty category, of no row of the table

bool DarkPalette(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

// The chart of `table`'s bar rows; `onBar` gets the row of a clicked bar.
QChart* MakeChart(const ChartTable& table, const QPalette& palette, const std::function<void(int)>& onBar) {
    auto* chart = new QChart;
    chart->setTheme(DarkPalette(palette) ? QChart::ChartThemeDark : QChart::ChartThemeLight);
    chart->setBackgroundBrush(palette.color(QPalette::Base));
    chart->setTitleBrush(palette.color(QPalette::Text));
    chart->setTitle(FromCp932(table.caption));
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);

    auto* set = new QBarSet(QStringLiteral("件数"));
    set->setColor(palette.color(QPalette::Highlight));
    set->setLabelColor(palette.color(QPalette::Text));
    QStringList labels;
    int largest = 0;
    // A lying chart draws its first category at the bottom.
    std::vector<int> rows = table.barRows;
    if (!table.upright) std::reverse(rows.begin(), rows.end());
    // Qt Charts hides the label of a category at either end of the axis
    // when the label is wider than the category, as a year's is under a
    // run of many: standing bars get an empty category at each end.
    if (table.upright) {
        rows.insert(rows.begin(), NoRow);
        rows.push_back(NoRow);
    }
    for (int row : rows) {
        const int count = row == NoRow ? 0 : table.counts[static_cast<std::size_t>(row)];
        set->append(count);
        largest = std::max(largest, count);
        // The two empty categories are named apart: an axis takes a name
        // once. Qt Charts reads a name as HTML: its markup is escaped.
        labels << (row == NoRow ? QString(labels.isEmpty() ? 1 : 2, QLatin1Char(' '))
                                : FromCp932(table.values[static_cast<std::size_t>(row)]).toHtmlEscaped());
    }
    QObject::connect(set, &QBarSet::clicked, chart, [rows, onBar](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < rows.size() && rows[static_cast<std::size_t>(index)] != NoRow)
            onBar(rows[static_cast<std::size_t>(index)]);
    });
    QAbstractBarSeries* series = table.upright ? static_cast<QAbstractBarSeries*>(new QBarSeries)
                                               : static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries);
    series->append(set);
    series->setBarWidth(0.8);
    // Counts beside lying bars; standing bars (years) have theirs in the
    // table, and an empty category would show a 0.
    series->setLabelsVisible(!table.upright && rows.size() <= static_cast<std::size_t>(MostLabelledBars));
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    chart->addSeries(series);

    auto* names = new QBarCategoryAxis;
    names->append(labels);
    names->setLabelsBrush(palette.color(QPalette::Text));
    // Whole names: Qt Charts would cut the names of lying bars to "..."
    // against a share of the axis' length, whatever room is beside them.
    names->setTruncateLabels(false);
    if (table.upright && table.barRows.size() > static_cast<std::size_t>(MostLabelledBars)) {
        names->setLabelsAngle(-90);
        QFont small = names->labelsFont();
        small.setPointSizeF(small.pointSizeF() * 0.8);
        names->setLabelsFont(small);
    }
    chart->addAxis(names, table.upright ? Qt::AlignBottom : Qt::AlignLeft);
    series->attachAxis(names);
    auto* numbers = new QValueAxis;
    // Whole numbers at a round step: 1, 2 or 5 times a power of ten.
    int step = 1;
    for (int power = 1; largest / step > 6; power *= 10) {
        for (int mantissa : {2, 5, 10}) {
            step = mantissa * power;
            if (largest / step <= 6) break;
        }
    }
    numbers->setRange(0, (largest / step + 1) * step);
    numbers->setTickType(QValueAxis::TicksDynamic);
    numbers->setTickAnchor(0);
    numbers->setTickInterval(step);
    numbers->setLabelFormat(QStringLiteral("%d"));
    numbers->setLabelsBrush(palette.color(QPalette::Text));
    chart->addAxis(numbers, table.upright ? Qt::AlignLeft : Qt::AlignBottom);
    series->attachAxis(numbers);
    return chart;
}

void FillTable(QTableWidget& grid, const ChartTable& table) {
    grid.clear();
    grid.setColumnCount(2);
    grid.setRowCount(static_cast<int>(table.values.size()));
    grid.setHorizontalHeaderLabels({FromCp932(table.valueHeading), QStringLiteral("件数")});
    for (std::size_t row = 0; row < table.values.size(); ++row) {
        auto* value = new QTableWidgetItem(FromCp932(table.values[row]));
        auto* count = new QTableWidgetItem(QString::number(table.counts[row]));
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        for (QTableWidgetItem* item : {value, count}) item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        grid.setItem(static_cast<int>(row), 0, value);
        grid.setItem(static_cast<int>(row), 1, count);
    }
    grid.resizeColumnsToContents();
    grid.horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    if (!table.values.empty()) grid.setCurrentCell(0, 0);
}

// The window's parts and what it shows.
struct ChartParts {
    ChartWindowSpec spec;
    QComboBox* choice = nullptr;
    QChartView* view = nullptr;
    QTableWidget* grid = nullptr;
};

void ShowChoice(const std::shared_ptr<ChartParts>& parts, int choice) {
    const ChartTable table = parts->spec.tableOf(choice);
    const std::weak_ptr<ChartParts> weak = parts;
    QChart* old = parts->view->chart();
    parts->view->setChart(MakeChart(table, parts->view->palette(), [weak, choice](int row) {
        if (auto p = weak.lock()) p->spec.onRow(choice, row);
    }));
    delete old;
    parts->view->setAccessibleName(FromCp932(table.caption));
    parts->view->setAccessibleDescription(QStringLiteral("棒グラフ。数は右の表にもあります"));
    FillTable(*parts->grid, table);
    parts->grid->setAccessibleName(FromCp932(table.caption));
}

}  // namespace

void ShowChartWindow(WindowHandle owner, ChartWindowSpec spec) {
    State& state = CurrentState();
    if (state.chartWindow) delete state.chartWindow.data();
    auto* window = new QWidget(TopLevelWidget(owner), Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("chartWindow"));
    window->setWindowTitle(FromCp932(spec.title));
    window->resize(WindowWidth, WindowHeight);

    auto parts = std::make_shared<ChartParts>();
    parts->spec = std::move(spec);
    auto* label = new QLabel(QStringLiteral("集計(&B):"), window);
    parts->choice = new QComboBox(window);
    parts->choice->setObjectName(QStringLiteral("chartChoice"));
    parts->choice->setAccessibleName(QStringLiteral("集計"));
    label->setBuddy(parts->choice);
    for (const std::string& name : parts->spec.choices) parts->choice->addItem(FromCp932(name));
    parts->choice->setCurrentIndex(parts->spec.chosen);
    parts->view = new QChartView(new QChart, window);
    parts->view->setObjectName(QStringLiteral("chartView"));
    parts->view->setRenderHint(QPainter::Antialiasing);
    parts->grid = new QTableWidget(window);
    parts->grid->setObjectName(QStringLiteral("chartTable"));
    parts->grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    parts->grid->setSelectionMode(QAbstractItemView::SingleSelection);
    parts->grid->verticalHeader()->hide();

    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(parts->choice, 1);
    auto* splitter = new QSplitter(window);
    splitter->addWidget(parts->view);
    splitter->addWidget(parts->grid);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({WindowWidth * 3 / 4, WindowWidth / 4});
    auto* layout = new QVBoxLayout(window);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);

    QObject::connect(parts->choice, &QComboBox::currentIndexChanged, window,
                     [parts](int choice) { ShowChoice(parts, choice); });
    QObject::connect(parts->grid, &QTableWidget::itemActivated, window, [parts](QTableWidgetItem* item) {
        parts->spec.onRow(parts->choice->currentIndex(), item->row());
    });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
    // The parts live as long as the window's connections hold them.
    ShowChoice(parts, parts->spec.chosen);

    state.chartWindow = window;
    window->show();
    RaiseWindow(*window);
    parts->grid->setFocus();
}

void CloseChartWindow() {
    State& state = CurrentState();
    if (state.chartWindow) state.chartWindow->close();
}

QWidget* ChartWindow() { return CurrentState().chartWindow.data(); }

}  // namespace karuno::platform
