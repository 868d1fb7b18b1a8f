#pragma once
// Readable fixtures: write test texts in UTF-8 and get their code page 932
// bytes (or back).

#include <string>
#include <string_view>

namespace karuno::testing {

std::string Sjis(std::string_view utf8);
std::string Utf8(std::string_view sjis);

}  // namespace karuno::testing
