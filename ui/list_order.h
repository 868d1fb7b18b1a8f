#pragma once
// The order the result list is shown in: the list's own (newest or oldest
// first, or as the search left it) or sorted by a field line, chosen per
// category for the run. A list that a command fills again is sorted the
// same way; 元の順 brings back the order it was filled in.

#include "browse/sort_hits.h"
#include "ui/application.h"

namespace karuno::ui {

// Orders the list by `order` and keeps it as the category's order; the
// record shown stays current, the list shows it selected. A field of -1
// gives the list back in the order it was filled in.
void SetListOrder(Application& app, const HitOrder& order);

// The toolbar's order button (CmdToggleOrder) on a sorted list: turns
// the sort round (false, and nothing done, for a list in its own order or
// outside the result list, which the button then turns as ever).
bool ReverseListOrder(Application& app);

// After a command or a find box filled the list: sorts it by the
// category's kept order when the list is new since it was last sorted.
void KeepListOrder(Application& app);

// The sort dialog (CmdSortList) over the current category's list.
void RunSortDialog(Application& app);

}  // namespace karuno::ui
