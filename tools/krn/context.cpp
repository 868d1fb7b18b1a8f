/*
 * Converts text at the tool's edges: arguments and input become code page 932 bytes, output
 * becomes UTF-8, and with sjis set both directions copy the bytes unchanged.
 */
#include "tools/krn/context.h"

#include <ostream>

#include "text/cp932.h"
#include "tools/krn/utf8_checks.h"

namespace karuno::krn {

std::string Context::ToSjis(std::string_view text, std::string_view what) const {
    if (sjis) return std::string(text);
    // Invalid UTF-8 is refused first, so FirstUnencodable below only sees valid text; offset 0 is
    // reported as byte 1.
    if (const auto bad = FirstInvalidUtf8(text))
        throw UsageError{"invalid UTF-8 at byte " + std::to_string(*bad + 1) + " of " + std::string(what)};
    if (auto bytes = Utf8ToCp932(text)) return *bytes;
    throw UsageError{std::string(what) + " holds " + FirstUnencodable(text) +
                     ", which code page 932 cannot hold"};
}

std::string Context::Printed(std::string_view sjis) const {
    return this->sjis ? std::string(sjis) : Cp932ToUtf8(sjis);
}

void Context::PrintLine(std::string_view sjis) const { io.out << Printed(sjis) << '\n'; }

void Context::Note(std::string_view text) const {
    if (!quiet) io.err << "krn: note: " << text << '\n';
}

}  // namespace karuno::krn
