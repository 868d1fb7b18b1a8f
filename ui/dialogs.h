#pragma once
// The modal dialogs that fill the condition slots or the index plan before
// a command's body runs. Each gives 1 when confirmed, 0 when cancelled.

#include "ui/application.h"

namespace karuno::ui {

// The condition dialog of the current category (command 204).
int RunConditionDialog(Application& app);
// The whole-text search dialog "SEARCHALL" (command 212).
int RunSearchAllDialog(Application& app);
// The dialog "INDEX" (command 5): fills app.indexPlan.
int RunIndexDialog(Application& app);
// The About box (command 103).
void RunAboutBox(Application& app);

}  // namespace karuno::ui
