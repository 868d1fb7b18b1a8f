#pragma once
// The whole windowing layer.

#include "platform/accelerators.h"
#include "platform/accessibility.h"
#include "platform/dialogs.h"
#include "platform/folder_changes.h"
#include "platform/gdi.h"
#include "platform/help.h"
#include "platform/menus.h"
#include "platform/messages.h"
#include "platform/quit_requests.h"
#include "platform/resources.h"
#include "platform/system.h"
#include "platform/types.h"
#include "platform/window.h"
