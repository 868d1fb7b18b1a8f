/*
 * Converts fixture texts through the program's own code page functions; Sjis throws on a character
 * without a code, so a mistyped fixture cannot pass unnoticed.
 */
#include "tests/support/sjis.h"

#include <stdexcept>

#include "text/cp932.h"

namespace karuno::testing {

std::string Sjis(std::string_view utf8) {
    auto bytes = Utf8ToCp932(utf8);
    if (!bytes) throw std::invalid_argument("text has a character that code page 932 cannot hold");
    return *bytes;
}

std::string Utf8(std::string_view sjis) { return Cp932ToUtf8(sjis); }

}  // namespace karuno::testing
