/*
 * Lets the user choose the fields to index and turns the choice into app.indexPlan. Opening
 * empties the plan and sets the boxes from the collection; OK reads them back into a new plan.
 * Only a result of 1 means that the plan may be handed to the builder.
 */
#include "ui/index_dialog.h"

#include "indexing/index_selection.h"
#include "resources/program_resources.h"

namespace karuno::ui {

using namespace platform;

namespace {

void TickFromIndexFiles(const Application& app, WindowHandle dialog) {
    // Ticks and boxes are paired by position: ticks[i] belongs to IndexBoxes()[i], here and in
    // TicksOfDialog, so a change to one order must be made in the other.
    const IndexTicks ticks = TicksFromIndexFiles(app.engine.collection);
    const auto boxes = IndexBoxes();
    for (std::size_t i = 0; i < boxes.size(); ++i)
        CheckDlgButton(dialog, boxes[i].id, ticks[i] ? BST_CHECKED : BST_UNCHECKED);
}

IndexTicks TicksOfDialog(WindowHandle dialog) {
    IndexTicks ticks{};
    const auto boxes = IndexBoxes();
    for (std::size_t i = 0; i < boxes.size(); ++i) ticks[i] = IsDlgButtonChecked(dialog, boxes[i].id) == BST_CHECKED;
    return ticks;
}

}  // namespace

bool IndexDlgProc(Application& app, WindowHandle dialog, unsigned message, WordParam wordParam,
                  LongParam /*longParam*/) {
    switch (message) {
    case WM_INITDIALOG:
        // The plan lives until the next opening; a cancelled dialog leaves it empty.
        app.indexPlan = {};
        TickFromIndexFiles(app, dialog);
        return false;
    case WM_COMMAND:
        switch (static_cast<int>(wordParam)) {
        case IDOK:
            // The plan is made before EndDialog, while the boxes can still be read.
            app.indexPlan = IndexPlanFromTicks(TicksOfDialog(dialog));
            EndDialog(dialog, 1);
            return true;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return true;
        default:
            return false;
        }
    default:
        return false;
    }
}

int RunIndexDialog(Application& app) {
    return DialogBox(resources::IndexDialogName, app.windows.main,
                     [&app](WindowHandle dialog, unsigned message, WordParam wordParam, LongParam longParam) {
                         return IndexDlgProc(app, dialog, message, wordParam, longParam);
                     });
}

}  // namespace karuno::ui
