// karuno_collection_tour DIR [RECORD_STEPS]: the program's windows,
// offscreen, on the collection in DIR, walked through every command that
// reads it (tests/ui/collection_tour.h). Prints each stage's time and the
// process's peak resident size after it; exit 1 when something went wrong.
#include <QApplication>

#include <sys/resource.h>

#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "tests/ui/collection_tour.h"
#include "ui/win_main.h"

// Times start-up itself, then hands the running program to TourCollection, which reports each
// later stage through the same print callback. Faults are gathered during the tour and printed
// after it, and they decide the exit code; a wrong argument count gives 2.
int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: karuno_collection_tour DIR [RECORD_STEPS]\n");
        return 2;
    }
    std::string dir = argv[1];
    if (dir.back() != '/') dir += '/';
    karuno::testing::TourOptions options;
    // Without the second argument the tour takes 3000 steps, not the 300 that TourOptions defaults
    // to.
    options.recordSteps = argc == 3 ? std::atoi(argv[2]) : 3000;
    // Must come before the QApplication, which picks its platform plugin when constructed; a value
    // already in the environment wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    auto windowSystem = std::make_unique<karuno::platform::WindowSystem>();
    auto app = std::make_unique<karuno::ui::Application>();
    const auto print = [](const karuno::testing::TourStage& stage) {
        std::printf("%-45s %8.2f s  peak %7ld KB  %s\n", stage.name.c_str(), stage.seconds, stage.peakKilobytes,
                    stage.detail.c_str());
        // Into a pipe or file stdout is fully buffered, so without this no progress would show
        // during a long stage.
        std::fflush(stdout);
    };
    karuno::testing::TourStage start;
    start.name = "start-up";
    const auto began = std::chrono::steady_clock::now();
    if (!karuno::ui::StartProgram(*app, dir, karuno::platform::SW_SHOWNORMAL)) {
        std::fprintf(stderr, "karuno_collection_tour: the program did not start\n");
        return 1;
    }
    // Messages queued by start-up are handled here, so their time counts as start-up.
    karuno::platform::DispatchPendingMessages();
    start.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // A high-water mark, in kilobytes on Linux: it never falls from one stage to the next.
    start.peakKilobytes = usage.ru_maxrss;
    print(start);
    const karuno::testing::TourReport report = karuno::testing::TourCollection(*app, options, print);
    for (const std::string& fault : report.faults) std::printf("FAULT %s\n", fault.c_str());
    // The application goes before the window system it was created after.
    app.reset();
    windowSystem.reset();
    return report.faults.empty() ? 0 : 1;
}
