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
// Bytes that are not valid code page 932 are dropped, never shown as
// garbage: an unassigned pair whole, a lead byte cut off at the end or
// followed by a byte that cannot be a trail byte alone (that byte is then
// converted on its own, so a quote, tab or line end after it stays).
std::string Cp932ToUtf8(std::string_view cp932);

}  // namespace karuno
