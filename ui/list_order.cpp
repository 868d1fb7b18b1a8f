/*
 * Sorts the result list in place and can give back the order it was filled in. Two snapshots in
 * app.listOrders carry this: `sorted` is the list as Reorder last left it, `filled` the list as it
 * stood before sorting. A list that differs from `sorted` was filled anew, and becomes the next
 * `filled`. SetListOrder stores an order for the category and applies it at once; KeepListOrder
 * applies the stored one to a list filled later.
 */
#include "ui/list_order.h"

#include <algorithm>

#include "resources/program_resources.h"
#include "resources/resource_ids.h"
#include "ui/list_scroll.h"

namespace karuno::ui {

using namespace platform;
namespace ids = karuno::resources;

namespace {

// Takes only the first hitCount entries of the arrays, so that two snapshots compare by category
// and present hits, whatever lies beyond them.
ListSnapshot SnapshotOf(const Engine& engine) {
    const HitList& hits = engine.hits;
    const auto end = static_cast<std::ptrdiff_t>(hits.hitCount);
    return {engine.curCategory,
            {hits.fileNumbers.begin(), hits.fileNumbers.begin() + end},
            {hits.slotNumbers.begin(), hits.slotNumbers.begin() + end},
            {hits.yearKeys.begin(), hits.yearKeys.begin() + end}};
}

// Leaves hitCount and the category alone, so the caller must first check that the snapshot matches
// both.
void Restore(Engine& engine, const ListSnapshot& snapshot) {
    HitList& hits = engine.hits;
    std::copy(snapshot.fileNumbers.begin(), snapshot.fileNumbers.end(), hits.fileNumbers.begin());
    std::copy(snapshot.slotNumbers.begin(), snapshot.slotNumbers.end(), hits.slotNumbers.begin());
    std::copy(snapshot.yearKeys.begin(), snapshot.yearKeys.end(), hits.yearKeys.begin());
}

bool Ordered(const HitOrder& order) { return order.field >= 0; }

// Takes the list as filled when it is not the one last sorted (a command
// or a find box has filled it since), and orders it by `order`.
void Reorder(Application& app, const HitOrder& order) {
    Engine& engine = app.engine;
    ListOrders& orders = app.listOrders;
    // Must come before the sort, which destroys the filled order. Sorting by field 2, then by
    // field 5, leaves `filled` untouched, so a field of -1 still finds it.
    if (SnapshotOf(engine) != orders.sorted) orders.filled = SnapshotOf(engine);
    if (Ordered(order))
        SortHits(engine, order);
    else if (orders.filled.category == engine.curCategory && orders.filled.slotNumbers.size() == engine.hits.hitCount)
        Restore(engine, orders.filled);
    orders.sorted = SnapshotOf(engine);
}

// Hit numbers count from 1 and the arrays from 0: a record at index 4 is hit 5. A record that is
// not found gives hit 1.
int HitOf(const HitList& hits, RecordRef record) {
    for (int i = 0; i < hits.hitCount; ++i)
        if (hits.fileNumbers[i] == record.fileNumber && hits.slotNumbers[i] == record.slot) return i + 1;
    return 1;
}

}  // namespace

void SetListOrder(Application& app, const HitOrder& order) {
    Engine& engine = app.engine;
    ViewState& view = engine.view;
    // Kept before the early return, so that an order chosen over an empty list holds for the next
    // fill.
    app.listOrders.kept[engine.curCategory] = order;
    if (view.viewMode == ViewMode::TitleMode || engine.hits.hitCount == 0) return;
    // The record the user is at stays where the user is.
    const int at = view.viewMode == ViewMode::RecordMode ? view.currentHit : view.selectedRow;
    // Read before Reorder, after which the same hit number may be another record.
    const RecordRef record = HitRecord(engine.hits, std::max(at, 1));
    Reorder(app, order);
    const int hit = HitOf(engine.hits, record);
    view.currentHit = static_cast<std::uint16_t>(hit);
    view.selectedRow = static_cast<std::int16_t>(hit);
    // The record's row goes to the top unless that would leave blank rows at the end: with 50
    // shown and 20 visible, hit 12 gives topRow 11, hit 45 stops at 30.
    const int lastTop = std::max(0, view.shownCount - app.VisibleRows());
    view.topRow = static_cast<std::int16_t>(std::clamp(hit - 1, 0, lastTop));
    ApplyListScrollRange(app);
    app.FullRepaint();
}

bool ReverseListOrder(Application& app) {
    const HitOrder order = app.listOrders.kept[app.engine.curCategory];
    if (app.engine.view.viewMode != ViewMode::ResultMode || !Ordered(order)) return false;
    SetListOrder(app, {order.field, !order.descending});
    return true;
}

void KeepListOrder(Application& app) {
    Engine& engine = app.engine;
    if (engine.view.viewMode == ViewMode::TitleMode || engine.hits.hitCount == 0) return;
    const HitOrder& order = app.listOrders.kept[engine.curCategory];
    // MainWndProc comes here after each WM_COMMAND; an unchanged list must not be sorted and
    // repainted again.
    if (!Ordered(order) || SnapshotOf(engine) == app.listOrders.sorted) return;
    Reorder(app, order);
    app.FullRepaint();
}

void RunSortDialog(Application& app) {
    Engine& engine = app.engine;
    if (engine.view.viewMode == ViewMode::TitleMode) return;
    const int category = engine.curCategory;
    HitOrder chosen = app.listOrders.kept[category];
    const int answer = DialogBox(
        resources::SortDialog(category), app.windows.main,
        [&](WindowHandle dialog, unsigned message, WordParam wordParam, LongParam) {
            if (message == WM_INITDIALOG) {
                const int id = Ordered(chosen) ? ids::SortFieldBaseId + chosen.field : ids::SortOriginalId;
                CheckDlgButton(dialog, id, BST_CHECKED);
                CheckDlgButton(dialog, ids::SortDescendingId, chosen.descending ? BST_CHECKED : BST_UNCHECKED);
                SetFocus(GetDlgItem(dialog, id));
                return true;
            }
            if (message != WM_COMMAND) return false;
            if (wordParam == IDOK) {
                // Cleared first, or the field from the dialog's opening would survive when no
                // field line is checked.
                chosen = {};
                for (int line = 0; line < Categories[category].fieldCount; ++line)
                    if (IsDlgButtonChecked(dialog, ids::SortFieldBaseId + line) == BST_CHECKED) chosen.field = line;
                chosen.descending = IsDlgButtonChecked(dialog, ids::SortDescendingId) == BST_CHECKED;
                EndDialog(dialog, 1);
                return true;
            }
            if (wordParam == IDCANCEL) {
                EndDialog(dialog, 0);
                return true;
            }
            return false;
        });
    if (answer == 1) SetListOrder(app, chosen);
}

}  // namespace karuno::ui
