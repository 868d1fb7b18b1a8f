#include "ui/about_box.h"

#include "resources/program_resources.h"
#include "resources/resource_ids.h"
#include "text/cp932.h"

namespace karuno::ui {

using namespace platform;

// Only the confirming command ends the box; the cancel command (Esc) is
// left unhandled, so Esc does nothing.
bool AboutDlgProc(WindowHandle dialog, unsigned message, WordParam wordParam, LongParam /*longParam*/) {
    if (message != WM_COMMAND || static_cast<int>(wordParam) != IDOK) return false;
    EndDialog(dialog, 1);
    return true;
}

// The box names the collection folder, so that one can tell which
// collection is open (krn -v names it the same way).
void RunAboutBox(Application& app) {
    const std::string& folder = app.engine.collection.dataDir;
    const std::string shown = Utf8ToCp932(folder).value_or(folder);
    DialogBox(resources::AboutBoxName, app.windows.main,
              [&shown](WindowHandle dialog, unsigned message, WordParam wordParam, LongParam longParam) {
                  if (message == WM_INITDIALOG) {
                      SetDlgItemText(dialog, resources::AboutFolderId, shown);
                      return false;
                  }
                  return AboutDlgProc(dialog, message, wordParam, longParam);
              });
}

}  // namespace karuno::ui
