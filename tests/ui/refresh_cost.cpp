// What the window's refresh after a change of the folder costs on the
// window's thread (not a test): the program offscreen on a collection
// folder, 映画 opened, then for each list the refresh fills again (the
// whole category, find-box searches plain, あいまい and 強, a record shown,
// condition searches) the median, smallest and largest time of 7 refreshes
// with the list's row count. The folder is only read.
//
//   KARUNO_REFRESH_DIR=COLLECTION_DIR karuno_refresh_cost
//
// A frame at 60 Hz is 16.7 ms.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "browse/searches.h"
#include "platform/inspect.h"
#include "resources/resource_ids.h"
#include "tests/ui/program_fixture.h"
#include "ui/list_find.h"
#include "ui/refresh_in_place.h"
#include "ui/win_main.h"

namespace karuno::testing {
namespace {

using namespace platform;

class RefreshCost : public ProgramTest {
protected:
    void Time(const char* what) {
        std::vector<double> ms;
        for (int k = 0; k < 7; ++k) {
            const auto start = std::chrono::steady_clock::now();
            ui::RefreshInPlace(*app);
            Settle();
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%-36s rows %5d  median %6.1f ms  smallest %6.1f  largest %6.1f\n", what, View().shownCount,
                    ms[3], ms[0], ms[6]);
    }
    void TypeIntoFindBox(const char* utf8) {
        Command(ui::CmdFind);
        QLineEdit* box = qobject_cast<QLineEdit*>(WidgetOf(app->listFind.box.Box()));
        box->clear();
        for (const QChar character : QString::fromUtf8(utf8)) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
            QApplication::sendEvent(box, &press);
        }
        WaitForFindBoxes();
    }
};

TEST_F(RefreshCost, OfEachList) {
    const char* folder = std::getenv("KARUNO_REFRESH_DIR");
    ASSERT_NE(folder, nullptr) << "KARUNO_REFRESH_DIR names the collection folder";
    std::string dataDir = folder;
    if (!dataDir.ends_with('/')) dataDir += '/';
    app = std::make_unique<ui::Application>();
    ASSERT_TRUE(ui::StartProgram(*app, dataDir, SW_SHOWNORMAL));
    ResizeClient(800, 600);
    OpenCategory(0);
    ASSERT_GT(View().shownCount, 0) << "no records of 映画 in " << dataDir;
    Time("whole category");
    const struct {
        const char* name;
        int option;
    } levels[] = {{"find box", 0}, {"find box, fuzzy", ui::FuzzyOptionId}, {"find box, strong", ui::StrongOptionId}};
    for (const auto& level : levels) {
        if (level.option != 0) CheckDlgButton(app->windows.main, level.option, BST_CHECKED);
        for (const char* word : {"\xe3\x81\xae", "\xe6\x84\x9b"}) {  // の, 愛
            TypeIntoFindBox(word);
            Time((std::string(level.name) + " " + word).c_str());
        }
    }
    ASSERT_GT(View().shownCount, 0);
    OpenHit(1);
    Time("record shown, find box list");
    Command(resources::CmdBack);
    ui::EndListFind(*app);
    app->engine.conditions.Clear();
    app->engine.conditions.SetSlot(6, "19");  // the year line
    RunConditionSearch(app->engine, *app);
    Settle();
    Time("condition search, year 19");
}

}  // namespace
}  // namespace karuno::testing
