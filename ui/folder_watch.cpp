#include "ui/folder_watch.h"

#include <sys/stat.h>

#include "ui/record_view.h"
#include "ui/refresh_in_place.h"

namespace karuno::ui {

using namespace platform;

namespace {

void AddStamp(std::string& stamp, const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) {
        stamp += "-;";
        return;
    }
    stamp += std::to_string(info.st_ino) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
             std::to_string(info.st_mtim.tv_nsec) + ":" + std::to_string(info.st_size) + ";";
}

// What the window shows depends on: the folder (files added, removed or
// replaced by a rename), the open category's memo file and the data file
// of the record shown (either written in place by another program).
std::string FolderStampOf(const Application& app) {
    const Engine& engine = app.engine;
    std::string stamp;
    AddStamp(stamp, engine.collection.dataDir);
    AddStamp(stamp, engine.memo.memoPath);
    if (engine.view.viewMode == ViewMode::RecordMode && HitIsRecord(app, engine.view.currentHit))
        AddStamp(stamp, engine.openData.path);
    return stamp;
}

}  // namespace

void StartFollowingFolder(Application& app) {
    NoteConflictCopies(app);
    app.folderChanges = std::make_unique<FolderChanges>(app.engine.collection.dataDir, app.windows.main,
                                                        WM_FOLDERCHANGED, FolderQuietWait, FolderLongestWait);
    if (app.folderChanges->IsWatching()) return;
    app.folderChanges.reset();
    app.folderStamp = FolderStampOf(app);
    SetTimer(app.windows.main, FolderTimer, static_cast<unsigned>(FolderPollInterval.count()));
}

void FollowFolder(Application& app) {
    // A command or a dialog of the window is under way (its message loop
    // passes this on), or the index builder passes over the data files:
    // nothing is read again under them.
    if (app.commandDepth > 0 || app.windows.builderDialog) {
        app.folderChanged = true;
        return;
    }
    if (!app.folderChanges) {
        std::string stamp = FolderStampOf(app);
        if (stamp == app.folderStamp && !app.folderChanged) return;
    }
    app.folderChanged = false;
    RefreshInPlace(app);
    if (!app.folderChanges) app.folderStamp = FolderStampOf(app);
}

CommandUnderWay::CommandUnderWay(Application& app) : app_(app) { ++app_.commandDepth; }

CommandUnderWay::~CommandUnderWay() {
    if (--app_.commandDepth == 0 && app_.folderChanged && !app_.windows.builderDialog) FollowFolder(app_);
}

}  // namespace karuno::ui
