#include "ui/about_box.h"

#include "resources/program_resources.h"
#include "ui/dialogs.h"

namespace karuno::ui {

using namespace platform;

// Only the confirming command ends the box; the cancel command (Esc) is
// left unhandled, so Esc does nothing.
bool AboutDlgProc(WindowHandle dialog, unsigned message, WordParam wordParam, LongParam /*longParam*/) {
    if (message != WM_COMMAND || static_cast<int>(wordParam) != IDOK) return false;
    EndDialog(dialog, 1);
    return true;
}

void RunAboutBox(Application& app) { DialogBox(resources::AboutBoxName, app.windows.main, AboutDlgProc); }

}  // namespace karuno::ui
