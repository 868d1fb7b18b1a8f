#pragma once
// One step through UTF-8 text: the length of the character a byte begins.
// The tools' scans over UTF-8 (krn's checks, the generator's byte counts)
// take this one step, so that they agree where a character ends.

#include <cstddef>
#include <string_view>

namespace karuno {

// The bytes of the character that `lead` begins: 1 for ASCII, 2, 3 or 4
// by the lead byte's high bits. A byte that begins no character (a
// continuation byte) counts as 2, so that a scan always moves on.
constexpr std::size_t Utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    return 2;
}

// The code point of `character`, one whole UTF-8 character.
constexpr char32_t Utf8CodePoint(std::string_view character) {
    const auto lead = static_cast<unsigned char>(character[0]);
    if (character.size() == 1) return lead;
    char32_t code = lead & (0xFF >> (character.size() + 1));
    for (std::size_t k = 1; k < character.size(); ++k)
        code = (code << 6) | (static_cast<unsigned char>(character[k]) & 0x3F);
    return code;
}

}  // namespace karuno
