#pragma once
// The About box (CmdAbout): only its button "確認", or Enter, closes it.

#include "platform/platform.h"
#include "ui/application.h"

namespace karuno::ui {

void RunAboutBox(Application& app);

bool AboutDlgProc(platform::WindowHandle dialog, unsigned message, platform::WordParam wordParam,
                  platform::LongParam longParam);

}  // namespace karuno::ui
