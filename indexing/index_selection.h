#pragma once
// Which fields get index files: the INDEX dialog's boxes (which field of
// which category each one stands for; their places in the dialog are the
// template's), the plan made from the ticked boxes, and the refresh
// question asked when a category is opened with stale index files. Texts
// are Shift-JIS bytes.

#include <array>
#include <span>

#include "collection/collection_files.h"
#include "collection/user_interface.h"
#include "indexing/index_builder.h"

namespace karuno {

// One check box of the INDEX dialog, in the order of categories and fields.
struct IndexBox {
    int id;
    const char* caption;  // short field name ("題名")
    int category;
    int fieldNumber;      // 1-based: the index file of field line fieldNumber - 1
};

inline constexpr int IndexBoxTotal = 41;

extern const char* const RefreshQuestionText;  // "インデックスを更新しますか？"

std::span<const IndexBox> IndexBoxes();

using IndexTicks = std::array<bool, IndexBoxTotal>;

// Box i is ticked when the index file of its category and field exists.
IndexTicks TicksFromIndexFiles(const Collection& collection);

// The plan for the builder: one byte per ticked box, and for a category with
// a year field and any ticked box, also the year field, so that the index
// way of the condition search can order its hits.
IndexPlan IndexPlanFromTicks(const IndexTicks& ticks);

enum class RefreshDecision {
    OpenCategory,         // nothing stale
    RefreshThenOpen,      // Yes: run the builder in RefreshMode, then open
    StayOnTitle,          // any other answer: the category is not opened
};

// Asks the refresh question over the main window when an index file of
// `category` is stale.
RefreshDecision DecideRefresh(const Collection& collection, int category, UserInterface& ui);

}  // namespace karuno
