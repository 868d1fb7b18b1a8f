// Pictures of the three modes of the program on the sample collection, for
// the README: karuno_screenshots OUTPUT_DIR (run offscreen).
#include <QApplication>
#include <QImage>
#include <QWidget>

#include <cstdio>
#include <string>

#include "resources/resource_ids.h"
#include "tests/support/sjis.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/surface_grab.h"
#include "tools/generator/collection_generator.h"
#include "ui/win_main.h"

namespace {

using namespace karuno;
using namespace karuno::platform;

bool Save(QWidget* top, const std::string& path) {
    DispatchPendingMessages();
    const bool saved = top->grab().toImage().save(QString::fromStdString(path));
    if (!saved) std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return saved;
}

int TakeScreenshots(const std::string& outputDir) {
    testing::TempDir dir;
    std::string error;
    if (!generator::GenerateCollection(dir.path(), generator::SampleOptions(), error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    WindowSystem windowSystem;
    ui::Application app;
    if (!ui::StartProgram(app, dir.path(), SW_SHOWNORMAL)) return 1;
    const WindowHandle main = app.windows.main;
    const Rect frame = GetWindowRect(main);
    const Rect client = GetClientRect(main);
    MoveWindow(main, frame.left, frame.top, frame.Width() + 800 - client.Width(),
               frame.Height() + 560 - client.Height(), true);
    DispatchPendingMessages();
    QWidget* top = testing::TopLevelWidget("KARUNO for Windows");
    if (top == nullptr) return 1;

    bool saved = Save(top, outputDir + "/title.png");
    SendMessage(main, WM_COMMAND, resources::CmdCategory + 0);
    SendMessage(main, WM_KEYDOWN, VK_DOWN, 1);
    SendMessage(main, WM_KEYDOWN, VK_DOWN, 1);
    saved = Save(top, outputDir + "/result_list.png") && saved;
    SendMessage(main, WM_KEYDOWN, VK_RETURN, 1);
    SetWindowText(app.windows.memoEdit, testing::Sjis("字幕版で見た。もう一度見たい"));
    saved = Save(top, outputDir + "/record_view.png") && saved;
    return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: karuno_screenshots OUTPUT_DIR\n");
        return 2;
    }
    return TakeScreenshots(argv[1]);
}
