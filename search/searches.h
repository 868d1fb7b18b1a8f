#pragma once
// The bodies of the list commands after their dialogs have filled the
// condition slots. The caller (the main window) stores the memo first in
// record mode, and afterwards applies view.scrollMin/scrollMax to the list's
// scroll bar and repaints the main window in full.

#include "collection/user_interface.h"
#include "search/engine.h"
#include "search/whole_text_search.h"

namespace karuno {

// Command 205, 210 and 211 bodies: refill the list, set the scroll range.
// CmdToggleOrder does nothing outside ResultMode (returns false).
bool CmdToggleOrder(Engine& engine);
void CmdNewestFirst(Engine& engine);
void CmdOldestFirst(Engine& engine);

// Condition search (command 204) on the slots its dialog filled: false when
// no slot holds a pattern (after the message), true when the search ran.
bool RunConditionSearch(Engine& engine, UserInterface& ui);
// Whether the search would go through index files: every index file it needs
// is present, readable and current, and no index file of the category is
// stale. (engine.search.throughIndex tells afterwards which way was taken.)
bool ConditionSearchUsesIndex(const Engine& engine);
// One call: 1 after adding a hit, 0 when all data files have been gone through.
int SearchByDataFiles(Engine& engine, UserInterface& ui);
// The whole search through the index files; false, with the hit list to be
// cleared, when an index file cannot be opened or read or holds another
// record count, so that the data files are searched instead.
bool SearchByIndexFiles(Engine& engine, UserInterface& ui);

// Whole-text search (command 212) on the slots its dialog filled: false
// when slot 0 is empty (after the message), true when the search ran.
bool RunWholeTextSearch(Engine& engine, UserInterface& ui);
// Its body after the slots are read: the list filled with the hits of
// `query` in the current category, as the command fills it.
void RunWholeTextQuery(Engine& engine, UserInterface& ui, const WholeTextQuery& query);

}  // namespace karuno
