#pragma once
// The main window's find box, beside the toolbar pictures: each keystroke
// narrows the result list to the whole-text search of what is typed (as
// すべてのコメントを検索 would find it), run on the find worker. Enter opens
// hit 1, Down goes to the list, Esc empties the box and brings back the list
// as it was before the first keystroke.

#include <memory>

#include "browse/view_state.h"
#include "search/hit_list.h"
#include "ui/find_box.h"
#include "ui/find_worker.h"
#include "views/record_matches.h"

namespace karuno::ui {

class Application;

// The worker's message that a search has ended: wordParam the request.
inline constexpr unsigned WM_FINDDONE = platform::WM_USER + 1;

// Ids of the find box's children (no command or child of the menu, the
// toolbar or the dialogs has them).
inline constexpr int FindBoxId = 220;
inline constexpr int FuzzyOptionId = 221;
// あいまい検索（強）: the strong fold (it implies あいまい検索).
inline constexpr int StrongOptionId = 226;
// The accelerator command of Ctrl+F.
inline constexpr int CmdFind = 222;

// A list as the find box found it, to be brought back.
struct SavedList {
    HitList hits;
    ViewState view;
    ListQuery query;
};

struct ListFind {
    FindBox box;
    std::unique_ptr<FindWorker> worker;
    // The list shows what the box found, and `before` the list it replaced.
    bool active = false;
    SavedList before;
    // The newest request of the worker; 0 when none waits.
    unsigned request = 0;
    WholeTextQuery requested;
    std::shared_ptr<const CollectionListing> listing;
};

// With the main window, after the toolbar.
void CreateListFind(Application& app);
// In the list and record modes: lays the box out right of the toolbar
// pictures and shows it; hidden on the title screen.
void PlaceListFind(Application& app);
// WM_COMMAND of the box's children; false for other ids.
bool OnListFindCommand(Application& app, int id);
// A key the box's text box handed to the main window: true when it was the
// box's (Enter, Down, Esc).
bool OnListFindKey(Application& app, unsigned key);
// WM_FINDDONE.
void OnListFindDone(Application& app, unsigned request);
// Ctrl+F: the keyboard focus into the box, its text selected.
void FocusListFind(Application& app);
// Another command fills the list or leaves it: the search stops, the box
// empties, and the list before it is forgotten.
void EndListFind(Application& app);

}  // namespace karuno::ui
