#include "ui/menu_state.h"

namespace karuno::ui {

using namespace platform;

void UpdateMenuState(Application& app) {
    const ViewMode mode = app.engine.view.viewMode;
    const MenuHandle menu = app.windows.menu;
    for (int position = 0; position <= 4; ++position) {
        const bool enabled = position == 4 ? mode == ViewMode::RecordMode : mode != ViewMode::TitleMode;
        EnableMenuItem(menu, position, MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
    }
    // 記録 writes into the open category: there is none on the title screen.
    EnableMenuItem(menu, RecordMenuPosition, MF_BYPOSITION | (mode != ViewMode::TitleMode ? MF_ENABLED : MF_GRAYED));
    DrawMenuBar(app.windows.main);
}

}  // namespace karuno::ui
