#include "ui/win_main.h"

#include "collection/collection_home.h"
#include "collection/instance_lock.h"

#include "resources/program_resources.h"
#include "resources/resource_ids.h"
#include "ui/box_list.h"
#include "ui/find_search.h"
#include "ui/list_find.h"
#include "ui/window_memory.h"
#include "ui/title_find.h"
#include "ui/main_window.h"
#include "views/category_caption.h"

namespace karuno::ui {

using namespace platform;

namespace {

constexpr const char* MainClassName = "karuno";
constexpr const char* ListClassName = "BoxList";
constexpr const char* MainTitle = "KARUNO for Windows";
// 衝突コピーを取り込む...
constexpr const char* MergeButtonCaption = "\x8F\xD5\x93\xCB\x83R\x83s\x81[\x82\xF0\x8E\xE6\x82\xE8\x8D\x9E\x82\xDE...";
constexpr const char* MemoEditName = "\x83\x81\x83\x82";  // メモ

bool RegisterWindowClasses(Application& app) {
    WindowClass main;
    main.name = MainClassName;
    main.style = CS_HREDRAW | CS_VREDRAW;
    main.procedure = [&app](WindowHandle window, unsigned message, WordParam wordParam, LongParam longParam) {
        return MainWndProc(app, window, message, wordParam, longParam);
    };
    main.icon = LoadIcon(resources::IconName);
    main.cursor = LoadCursor(IDC_ARROW);
    main.background = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    if (!RegisterClass(main)) return false;

    WindowClass list;
    list.name = ListClassName;
    list.style = CS_HREDRAW | CS_VREDRAW;
    list.procedure = [&app](WindowHandle window, unsigned message, WordParam wordParam, LongParam longParam) {
        return BoxListWndProc(app, window, message, wordParam, longParam);
    };
    list.cursor = LoadCursor(IDC_ARROW);
    list.background = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    return RegisterClass(list);
}

void CreateChildren(Application& app) {
    Windows& w = app.windows;
    for (int i = 0; i < CategoryTotal; ++i) {
        const std::string caption =
            CategoryButtonCaption(i, static_cast<int>(app.engine.collection.recordCounts[i]));
        w.categoryButtons[i] = CreateWindow("BUTTON", caption.c_str(), WS_CHILD | WS_TABSTOP, 0, 0, 0, 0, w.main,
                                            MenuHandle{}, Categories[i].buttonId);
    }
    w.mergeButton = CreateWindow("BUTTON", MergeButtonCaption, WS_CHILD | WS_TABSTOP, 0, 0, 0, 0, w.main, MenuHandle{},
                                 resources::CmdMergeConflicts);
    // WS_TABSTOP: Tab goes between the record's text (to select words for
    // コピー by keyboard) and the memo.
    w.recordEdit = CreateWindow("EDIT", "",
                                WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_READONLY,
                                0, 0, 0, 0, w.main, MenuHandle{}, resources::RecordEditId);
    w.memoEdit = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0, 0, 0, 0, w.main,
                              MenuHandle{}, resources::MemoEditId);
    SetAccessibleName(w.memoEdit, MemoEditName);
    // After the memo: Tab reaches the memo first, then the find box.
    CreateListFind(app);
    CreateTitleFind(app);
    FindRomajiDictionary(app);
}

}  // namespace

bool StartProgram(Application& app, const std::string& dataDir, int showCommand) {
    StartEngine(app.engine, dataDir);
    resources::RegisterProgramResources();
    app.windows.menu = LoadMenu(resources::MenuName);
    if (!RegisterWindowClasses(app)) return false;
    for (std::size_t i = 0; i < resources::ToolbarBitmapNames.size(); ++i)
        app.toolbarBitmaps[i] = LoadBitmap(resources::ToolbarBitmapNames[i]);

    Windows& w = app.windows;
    w.main = CreateWindow(MainClassName, MainTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, WindowHandle{}, w.menu);
    if (!w.main) return false;
    w.boxList = CreateWindow(ListClassName, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, 0, 0, 0, 0, w.main,
                             MenuHandle{}, resources::BoxListId);
    if (!w.boxList) return false;
    CreateChildren(app);

    ShowWindow(w.main, showCommand);
    UpdateWindow(w.main);
    KeepKeyboardFocus(app);
    return true;
}

void EndProgram(Application& app) {
    for (BitmapHandle& bitmap : app.toolbarBitmaps) {
        DeleteObject(bitmap);
        bitmap = BitmapHandle{};
    }
    SetFocus(app.windows.activeBefore);
}

int WinMain(int showCommand, const std::string& collectionDir) {
    Application app;
    app.windows.activeBefore = GetActiveWindow();
    const CollectionChoice choice = ChooseCollection(CollectionHomeFromEnvironment(ProgramPath(), collectionDir));
    const std::string& dataDir = choice.dir;
    // A collection folder that cannot be made reads as an empty collection;
    // the memo store says so when a memo is stored.
    std::string error;
    if (!CreateCollectionDir(dataDir, error)) std::fprintf(stderr, "karuno: %s\n", error.c_str());
    // One running copy per collection: a later start asks the running copy
    // to come forward, and if it cannot reach it, the lock still stops it.
    // Anything unexpected (a name of another user, a copy that does not
    // answer) is said, and the program starts all the same.
    const std::string key = SingleInstanceKey(dataDir);
    std::string problem;
    if (AnotherCopyIsRunning(key, &problem)) return 0;
    // Later starts bring this copy's window to the top.
    SingleInstanceServer server(key, [] { BringWindowToTop(FindWindow(MainClassName)); });
    // Another copy took the name first.
    if (!server.IsListening() && problem.empty() && AnotherCopyIsRunning(key, &problem)) return 0;
    if (!problem.empty()) std::fprintf(stderr, "karuno: %s; starting all the same\n", problem.c_str());
    InstanceLock lock;
    switch (lock.Take(dataDir)) {
        case InstanceLock::Outcome::HeldElsewhere:
            std::fprintf(stderr, "karuno: another copy is using the collection in %s\n", dataDir.c_str());
            return 0;
        case InstanceLock::Outcome::NotOwn:
            std::fprintf(stderr, "karuno: %s%s is not this user's; starting all the same\n", dataDir.c_str(),
                         InstanceLock::FileName().c_str());
            break;
        case InstanceLock::Outcome::Taken:
        case InstanceLock::Outcome::NoLockFile: break;
    }

    // The signals that end a session and the desktop's logout close the
    // window as its close box does: the memo being typed is stored, and the
    // program takes its normal end below.
    QuitRequests quitRequests([&app] {
        if (app.windows.main)
            PostMessage(app.windows.main, WM_CLOSE, 0, 0);
        else
            PostQuitMessage(0);
    });

    if (!StartProgram(app, dataDir, showCommand)) return 0;
    app.remembersWindow = true;
    RecallWindow(app);
    const int exitCode = RunMessageLoop();
    EndProgram(app);
    return exitCode;
}

}  // namespace karuno::ui
