#pragma once
// Checks of UTF-8 arguments and input before they become Shift-JIS.

#include <optional>
#include <string>
#include <string_view>

namespace karuno::krn {

// The 0-based position of the first byte of `text` that does not belong to a
// well-formed UTF-8 character (no overlong forms, no surrogates, nothing
// past U+10FFFF); nothing when the whole text is well formed.
std::optional<std::size_t> FirstInvalidUtf8(std::string_view text);

// The first character of `utf8` (valid UTF-8) that code page 932 cannot
// hold, as "'X' (U+XXXX)"; empty when there is none.
std::string FirstUnencodable(std::string_view utf8);

}  // namespace karuno::krn
