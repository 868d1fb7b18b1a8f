#pragma once
// The files the web view serves besides its pages, built into krn from
// tools/serve/app.js and style.css, so that no request ever reads a file
// of the file system.

#include <string_view>

namespace karuno::serve {

std::string_view AppScript();
std::string_view StyleSheet();

}  // namespace karuno::serve
