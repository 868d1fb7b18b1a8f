// Until the condition, search and index dialogs exist, their commands end
// as if the dialog had been cancelled; the About box runs when a template
// "AboutBox" is registered.
#include "platform/platform.h"
#include "ui/dialogs.h"

namespace karuno::ui {

using namespace platform;

int RunConditionDialog(Application& /*app*/) { return 0; }
int RunSearchAllDialog(Application& /*app*/) { return 0; }
int RunIndexDialog(Application& /*app*/) { return 0; }

void RunAboutBox(Application& app) {
    DialogBox("AboutBox", app.windows.main,
              [](WindowHandle dialog, unsigned message, WordParam wordParam, LongParam) {
                  if (message != WM_COMMAND || wordParam != 1) return false;
                  EndDialog(dialog, 1);
                  return true;
              });
}

}  // namespace karuno::ui
