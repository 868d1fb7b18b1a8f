#pragma once
// The bodies of the list commands after their dialogs have filled the
// condition slots. The caller (the main window) stores the memo first in
// record mode, and afterwards sets the list's scroll range from the hits
// shown and repaints the main window in full.

#include "browse/engine.h"
#include "collection/user_interface.h"
#include "search/condition_search.h"
#include "search/whole_text_search.h"

namespace karuno {

// Opens `category` as both programs do: its memo map loaded and the whole
// category listed newest first from the top, in ResultMode.
void OpenCategoryList(Engine& engine, int category);

// The bodies of CmdToggleOrder, CmdNewestFirst and CmdOldestFirst:
// refill the list.
// ToggleListOrder does nothing outside ResultMode (returns false).
bool ToggleListOrder(Engine& engine);
void ListNewestFirst(Engine& engine);
void ListOldestFirst(Engine& engine);

// Condition search (CmdSearch) on the slots its dialog filled: false when
// no slot holds a pattern (after the message), true when the search ran
// (engine.lastSearchThroughIndex tells which way it took).
bool RunConditionSearch(Engine& engine, UserInterface& ui);

// Whole-text search (CmdSearchAll) on the slots its dialog filled: false
// when slot 0 is empty (after the message), true when the search ran.
bool RunWholeTextSearch(Engine& engine, UserInterface& ui);
// The same, making the candidate index where it is missing (krn, for a
// large category) or only reading it.
bool RunWholeTextSearch(Engine& engine, UserInterface& ui, CandidateIndexUse indexUse);
// Its body after the slots are read: the list filled with the hits of
// `query` in the current category, as the command fills it.
// The number of records `query` finds in the engine's category, the list
// left as it was: no hit's year is read, no list is ordered. The view's
// totalCount goes on file by file, as RunWholeTextQuery has it.
int CountWholeTextQuery(Engine& engine, UserInterface& ui, const WholeTextQuery& query, CandidateIndexUse indexUse);
void RunWholeTextQuery(Engine& engine, UserInterface& ui, const WholeTextQuery& query,
                       CandidateIndexUse indexUse = CandidateIndexUse::ReadIndex);

}  // namespace karuno
