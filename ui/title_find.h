#pragma once
// The title screen's find box: what is typed is looked for in every
// category at once (the whole-text search, with あいまい検索 and 強 as in
// the list's box), and each category button shows its hit count
// ("映　画 (  12件)"). Opening a category then shows its hits, already
// searched. Esc empties the box and brings back the collection's counts.

#include "ui/find_state.h"

namespace karuno::ui {

class Application;

void CreateTitleFind(Application& app);
// WM_TITLEFINDDONE.
void OnTitleFindDone(Application& app, unsigned request);
// On the title screen: lays the box out above the buttons and shows it;
// hidden in the other modes.
void PlaceTitleFind(Application& app);
// WM_COMMAND of the box's children; false for other ids.
bool OnTitleFindCommand(Application& app, int id);
// A key the box's text box handed to the main window: true when it was
// the box's (Esc, Enter).
bool OnTitleFindKey(Application& app, unsigned key);
void FocusTitleFind(Application& app);
bool TitleFindHasFocus(const Application& app);
// After a category's list was filled by opening it: its hits instead,
// when the box has found some.
void ShowTitleFindHits(Application& app, int category);
// The collection changed: the buttons' counts again, or what the box
// holds looked for again.
void RefreshTitleFind(Application& app);

}  // namespace karuno::ui
