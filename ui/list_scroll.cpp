/*
 * Sets the list box's vertical scroll bar from the view, for a given number of rows or for those
 * visible now.
 */
#include "ui/list_scroll.h"

namespace karuno::ui {

using namespace platform;

void ApplyListScrollRange(Application& app, int rows) {
    const ViewState& view = app.engine.view;
    SetScrollRange(app.windows.boxList, SB_VERT, 0, view.shownCount - rows, false);
    SetScrollPos(app.windows.boxList, SB_VERT, view.topRow, false);
}

void ApplyListScrollRange(Application& app) { ApplyListScrollRange(app, app.VisibleRows()); }

}  // namespace karuno::ui
