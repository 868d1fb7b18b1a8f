// Pictures of the three modes of the program and of its dialogs on the
// sample collection, for the README: karuno_screenshots OUTPUT_DIR
// (scripts/screenshots.sh runs it on an X server of its own).
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "collection/categories.h"
#include "platform/inspect.h"

#include "resources/resource_ids.h"
#include "tests/support/sjis.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/surface_grab.h"
#include "tools/generator/collection_generator.h"
#include "ui/list_find.h"
#include "ui/title_find.h"
#include "ui/record_view.h"
#include "ui/win_main.h"

namespace {

using namespace karuno;
using namespace karuno::platform;

// Pending messages are dispatched first, so the picture shows the state after the work that
// earlier commands left queued. A failed write is reported and returned, not fatal: callers put
// this call to the left of `&& saved`, so a failure is remembered and the later pictures are still
// taken.
bool Save(QWidget* top, const std::string& path) {
    DispatchPendingMessages();
    const bool saved = top->grab().toImage().save(QString::fromStdString(path));
    if (!saved) std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return saved;
}

// One dialog's picture: `prepare` fills the dialog in, then the picture is
// taken and the command `closeId` ends the dialog.
struct DialogPicture {
    std::string path;
    std::function<void(WindowHandle dialog)> prepare;
    int closeId;
};

// Runs `command` and takes a picture of each dialog it opens, in turn (the
// builder's follows INDEX).
bool SaveDialogs(WindowHandle main, int command, const std::vector<DialogPicture>& pictures) {
    bool saved = true;
    std::size_t next = 0;
    // The handler captures this call's locals by reference, so it has to be taken out again before
    // the function returns.
    SetDialogHandler([&](WindowHandle dialog, const DialogTemplate&) {
        if (next >= pictures.size()) return;
        // The index moves on before the dialog is closed, so a dialog that opens as a result of
        // closing this one gets the next entry.
        const DialogPicture& picture = pictures[next++];
        if (picture.prepare) picture.prepare(dialog);
        saved = Save(WidgetOf(dialog)->window(), picture.path) && saved;
        SendMessage(dialog, WM_COMMAND, static_cast<WordParam>(picture.closeId));
    });
    SendMessage(main, WM_COMMAND, static_cast<WordParam>(command));
    SetDialogHandler({});
    // A dialog that did not open leaves `next` short of the list and counts as a failure, even
    // when the pictures taken were saved.
    return saved && next == pictures.size();
}

// Lets the dialog's timer run until its control `id` shows `text`.
void WaitForText(WindowHandle dialog, int id, const std::string& text) {
    QElapsedTimer timer;
    timer.start();
    // Gives up after five seconds without reporting it; the caller then photographs whatever the
    // dialog shows.
    while (GetDlgItemText(dialog, id).find(text) == std::string::npos && timer.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        DispatchPendingMessages();
    }
}

// The condition dialog of every category with a few entries, then
// SEARCHALL, from the list of the category.
bool SaveSearchDialogs(WindowHandle main, const std::string& outputDir) {
    // Boxes ticked in each category's dialog: genres, and 探訪's place 東京.
    const std::vector<std::vector<int>> ticked = {{122, 138}, {120, 145}, {120, 137}, {120, 121, 152}, {135, 136}, {121}};
    bool saved = true;
    // `ticked` is indexed by category and has six rows, so a further category needs a row of its
    // own.
    for (int category = 0; category < CategoryTotal; ++category) {
        SendMessage(main, WM_COMMAND, resources::CmdBack);
        SendMessage(main, WM_COMMAND, resources::CmdBack);
        // The category commands are numbered consecutively: category 2 is CmdCategory + 2.
        SendMessage(main, WM_COMMAND, static_cast<WordParam>(resources::CmdCategory + category));
        const auto fillIn = [&](WindowHandle dialog) {
            for (int id : ticked[static_cast<std::size_t>(category)]) CheckDlgButton(dialog, id, BST_CHECKED);
            SetDlgItemText(dialog, 101, testing::Sjis(category == 0 ? "七人" : "東京"));
        };
        const std::string path = outputDir + "/condition_" + Categories[category].prefix + ".png";
        saved = SaveDialogs(main, resources::CmdSearch, {{path, fillIn, IDCANCEL}}) && saved;
    }
    const auto keyword = [](WindowHandle dialog) {
        SetDlgItemText(dialog, 101, testing::Sjis("ﾛｯｸ,ライブ"));
        CheckDlgButton(dialog, 120, BST_CHECKED);
    };
    return SaveDialogs(main, resources::CmdSearchAll, {{outputDir + "/search_all.png", keyword, IDCANCEL}}) && saved;
}

// The 統計 window over 映画, counting per year.
bool SaveStatsWindow(WindowHandle main, const std::string& outputDir) {
    SendMessage(main, WM_COMMAND, resources::CmdCategory + 0);
    SendMessage(main, WM_COMMAND, resources::CmdStats);
    QWidget* chart = ChartWindow();
    if (chart == nullptr) return false;
    chart->resize(900, 560);
    const bool saved = Save(chart, outputDir + "/stats_window.png");
    chart->close();
    SendMessage(main, WM_COMMAND, resources::CmdBack);
    return saved;
}

bool SaveIndexAboutAndHelp(WindowHandle main, const std::string& outputDir) {
    const auto tickSome = [](WindowHandle dialog) {
        for (int id : {101, 104, 105, 115, 116, 132, 134}) CheckDlgButton(dialog, id, BST_CHECKED);
    };
    const auto progressShown = [](WindowHandle dialog) {
        WaitForText(dialog, resources::ProgressTextId, testing::Sjis("件"));
    };
    // One command, two dialogs: IDOK in the first leads on to the building, whose dialog is
    // photographed once its progress text holds 件 and is then ended with its stop button.
    bool saved = SaveDialogs(main, resources::CmdIndex,
                             {{outputDir + "/index_dialog.png", tickSome, IDOK},
                              {outputDir + "/index_build_dialog.png", progressShown, resources::StopButtonId}});
    saved = SaveDialogs(main, resources::CmdAbout, {{outputDir + "/about_box.png", {}, IDOK}}) && saved;
    SetHelpFolder(std::filesystem::path(KARUNO_HELP_FILE).parent_path().string());
    SendMessage(main, WM_COMMAND, resources::CmdHelp);
    QWidget* viewer = HelpViewerWindow();
    // The null test comes first because Save dereferences the widget; no viewer counts as a failed
    // picture.
    return viewer != nullptr && Save(viewer, outputDir + "/help_viewer.png") && saved;
}

// Types `text` into a find box, a key press a character, and waits for
// its search.
void TypeInto(ui::FindBox& findBox, const ui::FindSearch& search, const QString& text) {
    QWidget* box = WidgetOf(findBox.Box());
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(box, &press);
    }
    QElapsedTimer timer;
    timer.start();
    while (search.request != 0 && timer.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        DispatchPendingMessages();
    }
}

void TypeIntoFindBox(ui::Application& app, const QString& text) { TypeInto(app.listFind.box, app.listFind.search, text); }

// The title screen's box with a word typed (あいまい検索 ticked): each
// category's button counts its hits. Esc brings the counts back.
bool SaveTitleFind(ui::Application& app, QWidget* top, const std::string& outputDir) {
    const WindowHandle main = app.windows.main;
    SendMessage(main, WM_COMMAND, ui::CmdFind);
    CheckDlgButton(main, ui::TitleFuzzyOptionId, BST_CHECKED);
    TypeInto(app.titleFind.box, app.titleFind.search, QStringLiteral("ﾛｯｸ"));
    const bool saved = Save(top, outputDir + "/title_find.png");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(WidgetOf(app.titleFind.box.Box()), &escape);
    DispatchPendingMessages();
    CheckDlgButton(main, ui::TitleFuzzyOptionId, BST_UNCHECKED);
    return saved;
}

// kurosawa typed with ローマ字 ticked: the list of 黒澤 and 黒沢, and the
// first hit with the word found marked.
bool SaveRomajiFind(ui::Application& app, QWidget* top, const std::string& outputDir) {
    const WindowHandle main = app.windows.main;
    SendMessage(main, WM_COMMAND, resources::CmdCategory + 0);
    SendMessage(main, WM_COMMAND, ui::CmdFind);
    CheckDlgButton(main, ui::RomajiOptionId, BST_CHECKED);
    TypeIntoFindBox(app, QStringLiteral("kurosawa"));
    bool saved = Save(top, outputDir + "/find_box_romaji.png");
    SendMessage(main, WM_COMMAND, resources::CmdOpenRecord, MakeLong(1, 0));
    saved = Save(top, outputDir + "/record_romaji.png") && saved;
    SendMessage(main, WM_COMMAND, resources::CmdBack);
    SendMessage(main, WM_KEYDOWN, VK_ESCAPE, 1);
    CheckDlgButton(main, ui::RomajiOptionId, BST_UNCHECKED);
    return saved;
}

// The find box with a word typed (あいまい検索 ticked) and the list it
// narrowed, then a hit with its matches marked.
bool SaveFindBox(ui::Application& app, QWidget* top, const std::string& outputDir) {
    const WindowHandle main = app.windows.main;
    SendMessage(main, WM_KEYDOWN, VK_ESCAPE, 1);
    SendMessage(main, WM_COMMAND, ui::CmdFind);
    CheckDlgButton(main, ui::FuzzyOptionId, BST_CHECKED);
    TypeIntoFindBox(app, QStringLiteral("ﾛｯｸ"));
    bool saved = Save(top, outputDir + "/find_box.png");
    // The hit where the word stands most often; F3 underlines its second place.
    int most = 1;
    int marks = 0;
    for (int hit = 1; hit <= app.engine.view.shownCount; ++hit) {
        SendMessage(main, WM_COMMAND, resources::CmdOpenRecord, MakeLong(static_cast<unsigned>(hit), 0));
        if (app.recordMarks > marks) {
            marks = app.recordMarks;
            most = hit;
        }
    }
    SendMessage(main, WM_COMMAND, resources::CmdOpenRecord, MakeLong(static_cast<unsigned>(most), 0));
    SendMessage(main, WM_COMMAND, ui::CmdNextMatch);
    saved = Save(top, outputDir + "/record_matches.png") && saved;
    SendMessage(main, WM_COMMAND, resources::CmdBack);
    SendMessage(main, WM_KEYDOWN, VK_ESCAPE, 1);
    return saved;
}

// Gives the main window a client area of `width` x `height` pixels.
void SizeClient(WindowHandle main, int width, int height) {
    const Rect frame = GetWindowRect(main);
    const Rect client = GetClientRect(main);
    MoveWindow(main, frame.left, frame.top, frame.Width() + width - client.Width(),
               frame.Height() + height - client.Height(), true);
    DispatchPendingMessages();
}

// The list with the find box at the default width (720 pixels) and at 640:
// the box and every option stay on screen, under the toolbar where the
// row does not fit beside it.
bool SaveNarrowFindBoxes(ui::Application& app, QWidget* top, const std::string& outputDir) {
    const WindowHandle main = app.windows.main;
    SendMessage(main, WM_COMMAND, resources::CmdCategory + 0);
    SendMessage(main, WM_COMMAND, ui::CmdFind);
    CheckDlgButton(main, ui::StrongOptionId, BST_CHECKED);
    TypeIntoFindBox(app, QStringLiteral("ぎたー"));
    bool saved = true;
    for (int width : {720, 640}) {
        SizeClient(main, width, 480);
        saved = Save(top, outputDir + "/find_box_" + std::to_string(width) + ".png") && saved;
    }
    SendMessage(main, WM_KEYDOWN, VK_ESCAPE, 1);
    CheckDlgButton(main, ui::StrongOptionId, BST_UNCHECKED);
    SendMessage(main, WM_COMMAND, resources::CmdBack);
    SizeClient(main, 800, 560);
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
    SizeClient(main, 800, 560);
    QWidget* top = testing::TopLevelWidget("KARUNO for Windows");
    if (top == nullptr) return 1;

    bool saved = Save(top, outputDir + "/title.png");
    saved = SaveTitleFind(app, top, outputDir) && saved;
    SendMessage(main, WM_COMMAND, resources::CmdCategory + 0);
    SendMessage(main, WM_KEYDOWN, VK_DOWN, 1);
    SendMessage(main, WM_KEYDOWN, VK_DOWN, 1);
    saved = Save(top, outputDir + "/result_list.png") && saved;
    SendMessage(main, WM_KEYDOWN, VK_RETURN, 1);
    SetWindowText(app.windows.memoEdit, testing::Sjis("字幕版で見た。もう一度見たい"));
    saved = Save(top, outputDir + "/record_view.png") && saved;
    saved = SaveFindBox(app, top, outputDir) && saved;
    saved = SaveRomajiFind(app, top, outputDir) && saved;
    saved = SaveNarrowFindBoxes(app, top, outputDir) && saved;
    saved = SaveStatsWindow(main, outputDir) && saved;
    saved = SaveSearchDialogs(main, outputDir) && saved;
    saved = SaveIndexAboutAndHelp(main, outputDir) && saved;
    return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // QApplication takes Qt's own options out of argc and argv, so the count below sees what is
    // left: `-platform offscreen OUT` still passes as one argument.
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: karuno_screenshots OUTPUT_DIR\n");
        return 2;
    }
    return TakeScreenshots(argv[1]);
}
