#pragma once
// The main window's find box, beside the toolbar pictures: each keystroke
// narrows the result list to the whole-text search of what is typed (as
// すべてのコメントを検索 would find it), run on the find worker. Enter opens
// hit 1, Down goes to the list, Esc empties the box and brings back the list
// as it was before the first keystroke.

#include "ui/find_state.h"

namespace karuno::ui {

class Application;

// With the main window, after the toolbar.
void CreateListFind(Application& app);
// In the list and record modes: lays the box out right of the toolbar
// pictures and shows it; hidden on the title screen.
void PlaceListFind(Application& app);
// The height of the band above the list's heading: the toolbar's row, with
// the find box beside it where the window is wide enough for the box and
// all its options, else with a row of the find box's own below it.
int ListFindBand(const Application& app);
// A category opened from the title screen while its find box holds a
// query: the list's box takes the query and its options, so that the
// list's hits are what the box says (Esc brings back the whole category,
// which the list holds when this is called).
void CarryTitleQuery(Application& app, const FindBox& titleBox);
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
