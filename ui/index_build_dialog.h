#pragma once
// The MKINDEX dialog: the index builder, one field per tick of the dialog's
// timer, with its progress in control 200 and the button "中止" to stop
// between two fields.

#include "ui/application.h"

namespace karuno::ui {

// Runs the builder to its end in `mode`: RefreshMode refreshes the index
// files of the current category, PlanMode follows app.indexPlan. Gives
// the dialog's result: 1 when all fields were handled, 0 when stopped or
// failed.
int RunIndexBuilder(Application& app, BuildMode mode);

bool MkIndexDlgProc(Application& app, platform::WindowHandle dialog, unsigned message,
                    platform::WordParam wordParam, platform::LongParam longParam);

}  // namespace karuno::ui
