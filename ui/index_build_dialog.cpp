/*
 * Builds index files inside a modal dialog, one field per timer message, so that the stop button
 * and repainting get their turn between fields. RunIndexBuilder prepares app.builder and opens the
 * dialog; WM_INITDIALOG starts the timer, and BuildOneField either sets it again or ends the
 * dialog. While app.windows.builderDialog is set, FollowFolder only notes folder changes and reads
 * nothing again.
 */
#include "ui/index_build_dialog.h"

#include "resources/program_resources.h"
#include "resources/resource_ids.h"

namespace karuno::ui {

using namespace platform;

namespace {

constexpr unsigned BuilderTimer = 0;
constexpr unsigned FirstTickDelay = 50;
// In milliseconds, counted from the end of one field's work, since the timer is set again only
// after the tick.
constexpr unsigned NextTickDelay = 100;

class DialogProgress : public IndexProgress {
public:
    explicit DialogProgress(WindowHandle dialog) : dialog_(dialog) {}
    void ShowProgress(std::string_view sjisText) override {
        SetDlgItemText(dialog_, resources::ProgressTextId, sjisText);
    }

private:
    WindowHandle dialog_;
};

void BuildOneField(Application& app, WindowHandle dialog) {
    // The timer stays stopped while the tick runs, so that ticks never overlap.
    KillTimer(dialog, BuilderTimer);
    DialogProgress progress(dialog);
    switch (IndexBuildTick(app.builder, app.engine.collection, app.indexPlan, app, progress)) {
    case TickOutcome::Continue:
        // Without a timer no tick would come again: the dialog ends as stopped.
        if (SetTimer(dialog, BuilderTimer, NextTickDelay) == 0) EndDialog(dialog, 0);
        break;
    case TickOutcome::Finished:
        EndDialog(dialog, 1);
        break;
    case TickOutcome::Failed:
        EndDialog(dialog, 0);
        break;
    }
}

}  // namespace

bool MkIndexDlgProc(Application& app, WindowHandle dialog, unsigned message, WordParam wordParam,
                    LongParam /*longParam*/) {
    switch (message) {
    case WM_INITDIALOG:
        // Set before the first tick, so that no folder refresh runs between the ticks.
        app.windows.builderDialog = dialog;
        if (SetTimer(dialog, BuilderTimer, FirstTickDelay) == 0) EndDialog(dialog, 0);
        return false;
    case WM_TIMER:
        BuildOneField(app, dialog);
        return true;
    case WM_COMMAND:
        if (static_cast<int>(wordParam) != resources::StopButtonId) return false;
        // No further field starts after this.
        KillTimer(dialog, BuilderTimer);
        EndDialog(dialog, 0);
        return true;
    default:
        return false;
    }
}

int RunIndexBuilder(Application& app, BuildMode mode) {
    // Has to precede the dialog, whose first tick already works on app.builder.
    BeginIndexBuild(app.builder, mode, app.engine.curCategory);
    const int result = DialogBox(resources::MkIndexDialogName, app.windows.main,
                                 [&app](WindowHandle dialog, unsigned message, WordParam wordParam,
                                        LongParam longParam) {
                                     return MkIndexDlgProc(app, dialog, message, wordParam, longParam);
                                 });
    // Cleared here for every way the dialog can end, or folder changes would go on being held
    // back.
    app.windows.builderDialog = WindowHandle{};
    return result;
}

}  // namespace karuno::ui
