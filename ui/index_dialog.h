#pragma once
// The INDEX dialog (CmdIndex): which fields get index files. Its boxes
// start ticked where the index file exists; "OK" makes app.indexPlan from
// the ticked boxes for the builder.

#include "ui/application.h"

namespace karuno::ui {

// Runs "INDEX": 1 when OK filled app.indexPlan, 0 when cancelled.
int RunIndexDialog(Application& app);

bool IndexDlgProc(Application& app, platform::WindowHandle dialog, unsigned message, platform::WordParam wordParam,
                  platform::LongParam longParam);

}  // namespace karuno::ui
