#pragma once
// Code page 932 (Shift-JIS as Windows has it) to and from UTF-8, through
// glibc iconv "CP932". The one place of this conversion: the windowing
// layer's Qt strings, the tools and the tests all go through it.

#include <optional>
#include <string>
#include <string_view>

namespace karuno {

// Nothing when `utf8` holds a character that code page 932 cannot hold (or
// is not valid UTF-8).
std::optional<std::string> Utf8ToCp932(std::string_view utf8);
// Bytes that are not valid code page 932 (a lead byte cut off at the end, an
// unassigned pair) are dropped, never shown as garbage.
std::string Cp932ToUtf8(std::string_view cp932);

}  // namespace karuno
