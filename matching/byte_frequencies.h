#pragma once
// How common each byte is in Japanese text in code page 932, as a rank of
// 0 (never seen) to 255 (the commonest byte, the blank). A term search looks
// first for the term's rarest byte, as fast substring searchers do, so that
// it stops at few places: the lead bytes of hiragana and katakana (0x82,
// 0x83) stand in almost every character and are the worst to look for.
//
// Made by bench/byte_frequencies.py from the Japanese translation of a
// programming book (199 pages, 1.4 million bytes of prose and code); only
// the order of the ranks matters, so any larger text gives the same choices
// but for a few near ties, and every choice gives the same answers.

#include <array>
#include <cstdint>
#include <string_view>

namespace karuno {

inline constexpr std::array<std::uint8_t, 256> ByteFrequencyRank = {
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0, 227,   0,   0, 227,   0,   0,  // 0x00
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  // 0x10
    255, 190, 198, 172, 164, 142, 181, 176, 202, 202, 179, 164, 197, 183, 195, 203,  // 0x20
    185, 185, 189, 186, 177, 171, 175, 164, 173, 163, 201, 195, 180, 191, 187, 177,  // 0x30
    169, 197, 200, 192, 178, 185, 184, 174, 170, 182, 164, 175, 178, 168, 188, 184,  // 0x40
    186, 171, 190, 183, 182, 163, 176, 181, 186, 157, 170, 195, 180, 177, 191, 196,  // 0x50
    198, 211, 199, 204, 202, 218, 201, 202, 203, 212, 172, 182, 210, 203, 213, 212,  // 0x60
    205, 173, 213, 212, 217, 206, 195, 191, 190, 196, 171, 196, 173, 197, 162,   0,  // 0x70
    169, 209, 229, 219, 175, 171, 164, 178, 185, 192, 192, 189, 195, 192, 196, 193,  // 0x80
    190, 191, 187, 195, 190, 192, 182, 194, 166, 138, 160, 150, 150, 169, 168, 172,  // 0x90
    179, 159, 191, 134, 184, 144, 174, 154, 171, 183, 189, 183, 167, 176, 170, 176,  // 0xA0
    140, 189, 147, 182, 137, 194, 176, 199, 163, 174, 165, 176, 171, 185, 174, 163,  // 0xB0
    173, 175, 178, 150, 191, 194, 193, 169, 191, 194, 170, 149, 200, 195, 172, 173,  // 0xC0
    140, 161, 147, 159, 170, 116, 177, 154, 161, 158, 159, 165, 195, 173, 150, 174,  // 0xD0
    180, 169, 165, 171, 151, 171, 181, 176, 188, 192, 191, 142, 163, 167, 156, 148,  // 0xE0
    197, 180, 136, 159, 124, 136, 144, 140, 166, 137, 153, 163, 164,   0,   0,   0,  // 0xF0
};

// The place of the term's rarest byte; the first of equal ones.
constexpr std::size_t RarestByteAt(std::string_view term) {
    std::size_t rarest = 0;
    for (std::size_t k = 1; k < term.size(); ++k) {
        if (ByteFrequencyRank[static_cast<std::uint8_t>(term[k])] <
            ByteFrequencyRank[static_cast<std::uint8_t>(term[rarest])])
            rarest = k;
    }
    return rarest;
}

}  // namespace karuno
