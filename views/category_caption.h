#pragma once
// The caption of a category's button on the title screen with its record
// or hit count: "映　画 (  12件)". Qt-free, shared by the window and krn.

#include <string>

namespace karuno {

// Shift-JIS.
std::string CategoryButtonCaption(int category, int count);

}  // namespace karuno
