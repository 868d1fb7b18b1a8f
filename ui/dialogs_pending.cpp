// Until the condition and search dialogs exist, their commands end as if
// the dialog had been cancelled.
#include "ui/dialogs.h"

namespace karuno::ui {

int RunConditionDialog(Application& /*app*/) { return 0; }
int RunSearchAllDialog(Application& /*app*/) { return 0; }

}  // namespace karuno::ui
