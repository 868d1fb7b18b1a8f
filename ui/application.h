#pragma once
// The program's one application object: the engine's shared state and all
// state of the windows. The window procedures reach it through what they
// capture; nothing lives in globals.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "browse/engine.h"
#include "browse/sort_hits.h"
#include "collection/categories.h"
#include "collection/user_interface.h"
#include "indexing/index_builder.h"
#include "platform/platform.h"
#include "ui/search_dialog.h"
#include "ui/find_state.h"
#include "views/record_matches.h"

namespace karuno::ui {

inline constexpr int ToolbarButtonTotal = 6;
inline constexpr int ToolbarBitmapTotal = 9;

// Positions of the pictures in Application::toolbarBitmaps.
inline constexpr int RaisedFrameBitmap = 6;   // GI_OFF
inline constexpr int SunkenFrameBitmap = 7;   // GI_ON
inline constexpr int WallBitmap = 8;          // WALL

// Font metrics and client sizes in pixels.
struct Metrics {
    int charWidth = 0;
    int lineHeight = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    int listWidth = 0;
    int listHeight = 0;
    // The band at the top in the list and the record view: the toolbar's
    // row, and a row of the find box's own below it where the window is too
    // narrow for the find box beside the toolbar (see ListFindBand).
    int topBand = 32;
};

// The height the result list is given in result mode: the client area
// less the heading above it and the status line below.
int ListHeight(const Metrics& m);
// Whole rows of the list in `height` pixels.
int RowsIn(const Metrics& m, int height);

struct Windows {
    platform::WindowHandle activeBefore;
    platform::WindowHandle main;
    platform::WindowHandle boxList;
    std::array<platform::WindowHandle, CategoryTotal> categoryButtons{};
    std::array<platform::WindowHandle, ToolbarButtonTotal> toolbarButtons{};
    platform::WindowHandle recordEdit;
    platform::WindowHandle memoEdit;
    // On the title screen while the folder holds conflict copies.
    platform::WindowHandle mergeButton;
    platform::MenuHandle menu;
    // The MKINDEX dialog while it runs: the owner of the builder's messages.
    platform::WindowHandle builderDialog;
};

// The hits of the list in the order shown, to tell a list filled anew from
// the one last sorted.
struct ListSnapshot {
    int category = -1;
    std::vector<std::uint8_t> fileNumbers;
    std::vector<std::uint8_t> slotNumbers;
    std::vector<std::uint16_t> yearKeys;
    bool operator==(const ListSnapshot&) const = default;
};

// The order chosen for each category's list during the run, the list as it
// was filled and as it was last sorted.
struct ListOrders {
    std::array<HitOrder, CategoryTotal> kept{};
    ListSnapshot filled;
    ListSnapshot sorted;
};

// A change 元に戻す can take back: the history entry (collection/
// change_history.h) that keeps what it replaced, and for a record the
// text the change wrote, which the slot must still hold to be undone.
struct UndoStep {
    std::uint64_t historyId = 0;
    bool record = false;
    std::string written;
};

class Application : public UserInterface {
public:
    Engine engine;
    Metrics metrics;
    Windows windows;
    std::array<platform::BitmapHandle, ToolbarBitmapTotal> toolbarBitmaps{};
    IndexBuilder builder;
    IndexPlan indexPlan{};  // what the INDEX dialog asked the builder for
    // What the wheel turned over the list short of a whole notch.
    int wheelRemainder = 0;
    // What filled the list, for showing where a record matched.
    // The find box beside the toolbar.
    ListFind listFind;
    TitleFind titleFind;
    ListOrders listOrders;
    FindRomaji findRomaji;
    // The window's place and the options are kept for the next start
    // (window_memory.h); the program turns it on, tests leave it off.
    bool remembersWindow = false;
    // The record view's marks: how many, and the one last shown.
    int recordMarks = 0;
    int currentMark = -1;
    // The watch of the collection folder (ui/folder_watch.h), or where it
    // cannot be watched, what the window last saw of it.
    std::unique_ptr<platform::FolderChanges> folderChanges;
    std::string folderStamp;
    // The folder changed while a command was under way: shown after it.
    bool folderChanged = false;
    // Commands of the main window under way (a dialog's loop within one).
    int commandDepth = 0;
    // The title screen's line naming the conflict copies of syncing tools
    // in the folder (collection/sync_conflicts.h); empty when there are none.
    std::string conflictNote;
    // The memo and record changes this run made, the last last: what 元に戻す
    // takes back.
    std::vector<UndoStep> undoable;
    // Per category, what the condition dialog and SEARCHALL held when last
    // confirmed during this run (Up in an empty dialog brings it back).
    std::array<std::optional<DialogEntries>, CategoryTotal> lastConditions{};
    std::array<std::optional<DialogEntries>, CategoryTotal> lastSearchAll{};
    // Makes the candidate index of the category last opened, off the
    // window's thread (search/candidate_index.h); last, so that it is
    // stopped and waited for before anything else goes.
    std::jthread candidateIndexMaker;

    // UserInterface, for the engine.
    MessageAnswer ShowMessageBox(std::string_view text, std::string_view caption, MessageIcon icon,
                                 MessageButtons buttons, MessageOwner owner) override;
    void RepaintStatusLine() override;
    void RepaintMainWindow(bool erase) override;
    void ShowWaitCursor() override;

    ViewState& View() { return engine.view; }
    int VisibleRows() const;
    // Invalidates the main window's client area with erasing and paints it
    // at once.
    void FullRepaint();
};

}  // namespace karuno::ui
