// The 統計 window on a screen of a fractional scale (QT_SCALE_FACTOR 1.25
// or 1.5, set by the suite's main): every name of the bars stands whole
// inside the chart, one with HTML markup as its text, and a click where the
// screen shows the largest bar lists that bar's records.
#include <QApplication>
#include <QBackingStore>
#include <QComboBox>
#include <QGraphicsTextItem>
#include <QTest>
#include <QtCharts/QChartView>

#include <cmath>
#include <map>
#include <set>

#include "collection/data_file_bytes.h"
#include "platform/chart_window.h"
#include "platform/inspect.h"
#include "resources/resource_ids.h"
#include "search/condition_fields.h"
#include "stats/record_stats.h"
#include "tests/support/sjis.h"
#include "tests/ui/program_fixture.h"

namespace karuno::testing {
namespace {

using namespace platform;

constexpr int Eiga = 0;
constexpr const char* MarkupName = "<b>A&B";  // no separator of names in it

// The window of `widget` as the screen shows it, in device pixels.
QImage Shown(QWidget* widget) {
    QApplication::processEvents();
    QBackingStore* store = widget->window()->backingStore();
    const auto* image = store != nullptr ? dynamic_cast<const QImage*>(store->paintDevice()) : nullptr;
    return image != nullptr ? image->convertToFormat(QImage::Format_RGB32) : QImage();
}

// The middle of the largest bar in `shot`, in device pixels of the window:
// the column (standing bars) or row (lying bars) of the view holding the
// most pixels of the bars' colour, and the middle of that bar along it.
QPoint LargestBar(const QImage& shot, const QRect& view, QRgb colour, bool upright) {
    const int across = upright ? view.width() : view.height();
    const int along = upright ? view.height() : view.width();
    const auto pixel = [&](int a, int b) {
        return upright ? shot.pixel(view.left() + a, view.top() + b) : shot.pixel(view.left() + b, view.top() + a);
    };
    int best = -1, bestCount = 0, first = 0, last = 0;
    for (int a = 0; a < across; ++a) {
        int count = 0, from = along, to = 0;
        for (int b = 0; b < along; ++b)
            if (pixel(a, b) == colour) ++count, from = std::min(from, b), to = b;
        if (count > bestCount) best = a, bestCount = count, first = from, last = to;
    }
    if (best < 0) return {-1, -1};
    const int middle = (first + last) / 2;
    return upright ? QPoint(view.left() + best, view.top() + middle) : QPoint(view.left() + middle, view.top() + best);
}

class ChartScaleTest : public ProgramTest {
protected:
    std::set<std::pair<int, int>> Listed() const {
        std::set<std::pair<int, int>> listed;
        for (int hit = 1; hit <= app->engine.hits.hitCount; ++hit) listed.insert({Hit(hit).fileNumber, Hit(hit).slot});
        return listed;
    }
};

TEST_F(ChartScaleTest, NamesStandWholeAndTheLargestBarAnswersWhereItIsDrawn) {
    // Beside the generated files, one whose director's name holds markup.
    std::vector<std::string> records;
    for (int slot = 0; slot < 100; ++slot)
        records.push_back(datafile::RecordText({Sjis("映画" + std::to_string(slot)), "Film", Sjis("人間"),
                                                MarkupName, "", "", "1999", "", "", "", "", "", "", "."}));
    ASSERT_TRUE(datafile::WriteDataFile(dir.File("EIGA0002.KRN"), records));
    Start();
    OpenCategory(Eiga);
    const CategoryField* director = FindField(Eiga, Sjis("監督"));
    const CategoryField* original = FindField(Eiga, Sjis("原題"));
    ASSERT_NE(director, nullptr);
    ASSERT_NE(original, nullptr);
    const struct {
        const char* choice;  // as the box names it
        StatsBy by;
        int field;
        bool upright;
    } charts[] = {
        {"年", StatsBy::Year, -1, true},
        {"分類", StatsBy::Genre, -1, false},
        {"監督", StatsBy::Field, director->slot, false},
        {"原題", StatsBy::Field, original->slot, false},  // long Latin names
    };
    for (const auto& c : charts) {
        SCOPED_TRACE(c.choice);
        Command(resources::CmdStats);
        QWidget* window = ChartWindow();
        ASSERT_NE(window, nullptr);
        auto* choice = window->findChild<QComboBox*>(QStringLiteral("chartChoice"));
        auto* view = window->findChild<QChartView*>(QStringLiteral("chartView"));
        ASSERT_NE(choice, nullptr);
        ASSERT_NE(view, nullptr);
        choice->setCurrentIndex(choice->findText(QString::fromUtf8(c.choice)));
        Settle();

        // Every name of a bar: a label of that whole text, shown, inside
        // the view (blanks as one space, as Qt Charts shows them).
        const StatsTable table = CountCategory(app->engine.collection, Eiga, c.by, c.field);
        ASSERT_GT(table.rows.size(), 1u);
        std::map<QString, QRect> labels;
        for (QGraphicsItem* item : view->scene()->items())
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text != nullptr && text->isVisible())
                labels[text->toPlainText().simplified()] = view->mapFromScene(text->sceneBoundingRect()).boundingRect();
        const std::size_t bars = c.upright ? table.rows.size() : std::min<std::size_t>(table.rows.size(), 20);
        for (std::size_t row = 0; row < bars; ++row) {
            const QString name = QString::fromStdString(Utf8(table.rows[row].value)).simplified();
            const auto label = labels.find(name);
            ASSERT_NE(label, labels.end()) << "no whole label " << name.toStdString();
            EXPECT_TRUE(view->viewport()->rect().contains(label->second)) << "cut: " << name.toStdString();
        }

        // A click where the shot shows the largest bar.
        ASSERT_GT(table.rows[0].records.size(), table.rows[1].records.size()) << "one largest bar";
        const double ratio = window->devicePixelRatioF();
        const QPoint viewAt = view->viewport()->mapTo(window, QPoint(0, 0));
        const QRect viewInShot(QPoint(static_cast<int>(std::ceil(viewAt.x() * ratio)),
                                      static_cast<int>(std::ceil(viewAt.y() * ratio))),
                               QSize(static_cast<int>(view->viewport()->width() * ratio) - 1,
                                     static_cast<int>(view->viewport()->height() * ratio) - 1));
        const QPoint bar =
            LargestBar(Shown(window), viewInShot, view->palette().color(QPalette::Highlight).rgb(), c.upright);
        ASSERT_GE(bar.x(), 0) << "no bar drawn";
        const QPoint click = view->viewport()->mapFrom(window, QPoint(static_cast<int>(bar.x() / ratio),
                                                                      static_cast<int>(bar.y() / ratio)));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, click);
        Settle();
        std::set<std::pair<int, int>> expected;
        for (const RecordRef& record : table.rows[0].records) expected.insert({record.fileNumber, record.slot});
        EXPECT_EQ(Listed(), expected);
        EXPECT_EQ(ChartWindow(), nullptr) << "the click chose no bar";
        CloseChartWindow();
        OpenCategory(Eiga);  // the whole list again
    }
}

}  // namespace
}  // namespace karuno::testing
