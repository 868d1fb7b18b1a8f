#pragma once
// The registry of the program's named resources: the resources/ side fills
// it at start-up, LoadBitmap, LoadIcon, LoadMenu and DialogBox read it. It
// lives in the WindowSystem; a name registered again replaces the old one.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/dialogs.h"
#include "platform/menus.h"
#include "platform/types.h"

namespace karuno::platform {

// The bytes of a BMP file (any depth, 16-colour included). False when they
// are not a readable image.
bool RegisterBitmapResource(std::string_view name, std::span<const std::uint8_t> bmpFile);
// The bytes of a PNG file. False when they are not a readable image.
bool RegisterIconResource(std::string_view name, std::span<const std::uint8_t> pngFile);
void RegisterMenuResource(std::string_view name, MenuTemplate menuTemplate);
void RegisterDialogResource(std::string_view name, DialogTemplate dialogTemplate);

// The icon registered under `name`; null when there is none.
IconHandle LoadIcon(std::string_view name);

}  // namespace karuno::platform
