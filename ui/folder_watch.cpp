#include "ui/folder_watch.h"

#include <sys/stat.h>

#include <cstdio>

#include "collection/empty_slots.h"
#include "collection/sync_conflicts.h"
#include "ui/record_view.h"
#include "views/category_caption.h"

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

// 同期ソフトの衝突コピーが %d 件あります (krn conflicts --merge で取り込めます)
constexpr const char* ConflictNote =
    "\x93\xAF\x8A\xFA\x83\x5C\x83t\x83g\x82\xCC\x8F\xD5\x93\xCB\x83R\x83s\x81[\x82\xAA %d \x8C\x8F\x82\xA0\x82\xE8"
    "\x82\xDC\x82\xB7 (krn conflicts --merge \x82\xC5\x8E\xE6\x82\xE8\x8D\x9E\x82\xDF\x82\xDC\x82\xB7)";

void NoteConflictCopies(Application& app) {
    const std::size_t copies = FindConflictCopies(app.engine.collection.dataDir).size();
    app.conflictNote.clear();
    if (copies == 0) return;
    char note[160];
    std::snprintf(note, sizeof note, ConflictNote, static_cast<int>(copies));
    app.conflictNote = note;
}

}  // namespace

void StartFollowingFolder(Application& app) {
    NoteConflictCopies(app);
    app.folderStamp = FolderStampOf(app);
    SetTimer(app.windows.main, FolderTimer, static_cast<unsigned>(FolderPollInterval.count()));
}

void FollowFolder(Application& app) {
    // The index builder's dialog passes over the data files: nothing is
    // read again under it.
    if (app.windows.builderDialog) return;
    Engine& engine = app.engine;
    // New counts are taken on the title screen only, where no list is
    // shown: the lists opened from it are then of the files there now, and
    // the hit list has room for them.
    if (app.countsPending && engine.view.viewMode == ViewMode::TitleMode) {
        ScanCollection(engine.collection);
        CountRecords(engine.collection);
        AllocateHitList(engine.hits, engine.collection.maxRecords);
        app.countsPending = false;
    }
    std::string stamp = FolderStampOf(app);
    if (stamp == app.folderStamp) return;
    app.folderStamp = std::move(stamp);

    RereadListing(engine.collection);
    Collection now;
    now.dataDir = engine.collection.dataDir;
    ScanCollection(now);
    CountRecords(now);
    app.countsPending = app.countsPending || now.categoryCounts != engine.collection.categoryCounts ||
                        now.recordCounts != engine.collection.recordCounts;
    for (int c = 0; c < CategoryTotal; ++c)
        SetWindowText(app.windows.categoryButtons[c], CategoryButtonCaption(c, static_cast<int>(now.recordCounts[c])));
    NoteConflictCopies(app);
    CloseDataFile(engine.openData);  // read again at the next row or record
    switch (engine.view.viewMode) {
    case ViewMode::TitleMode:
        app.FullRepaint();
        break;
    case ViewMode::ResultMode:
        LoadMemoMap(engine.memo, engine.collection, engine.curCategory);
        app.FullRepaint();
        break;
    case ViewMode::RecordMode:
        if (SendMessage(app.windows.memoEdit, EM_GETMODIFY) != 0) break;  // the user is typing
        LoadMemoMap(engine.memo, engine.collection, engine.curCategory);
        OpenHit(app, engine.view.currentHit);
        break;
    }
    app.folderStamp = FolderStampOf(app);
}

}  // namespace karuno::ui
