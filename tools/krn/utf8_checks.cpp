/*
 * Walks UTF-8 text character by character, either to find where it stops being well formed or to
 * find a character that code page 932 cannot hold. The second walk takes each length from the lead
 * byte alone, so it needs text that the first has accepted.
 */
#include "tools/krn/utf8_checks.h"

#include <algorithm>
#include <cstdio>

#include "text/cp932.h"
#include "text/utf8_step.h"

namespace karuno::krn {

std::optional<std::size_t> FirstInvalidUtf8(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = byte(i);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The length of the character and the range its second byte must lie
        // in, which rules out overlong forms, surrogates and values past
        // U+10FFFF.
        std::size_t length = 0;
        // The narrowed bounds do the work: E0 80 fails because 80 is below A0, ED A0 (a surrogate)
        // because A0 is above 9F.
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) length = 2;
        else if (lead == 0xE0) length = 3, low = 0xA0;
        else if (lead == 0xED) length = 3, high = 0x9F;
        else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
        else if (lead == 0xF0) length = 4, low = 0x90;
        else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
        else if (lead == 0xF4) length = 4, high = 0x8F;
        else return i;
        // A character cut off by the end of the text is reported at its lead byte, like one with a
        // bad later byte.
        if (i + 1 >= text.size() || byte(i + 1) < low || byte(i + 1) > high) return i;
        for (std::size_t k = 2; k < length; ++k)
            if (i + k >= text.size() || byte(i + k) < 0x80 || byte(i + k) > 0xBF) return i;
        i += length;
    }
    return std::nullopt;
}

std::string FirstUnencodable(std::string_view utf8) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = std::min(Utf8Length(lead), utf8.size() - i);
        const std::string_view character = utf8.substr(i, length);
        if (!Utf8ToCp932(character)) {
            const char32_t code = Utf8CodePoint(character);
            // Room for "U+", up to eight hex digits and the terminator.
            char name[16];
            std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
            return std::string("'").append(character) + "' (" + name + ")";
        }
        i += length;
    }
    return {};
}

}  // namespace karuno::krn
