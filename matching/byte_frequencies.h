#pragma once
// How common each byte is in the text a search goes through. A term search
// looks first for the term's rarest byte, as fast substring searchers do, so
// that it stops at few places: the lead bytes of hiragana and katakana
// (0x82, 0x83) stand in almost every character and are the worst to look
// for. The best byte depends on the text: in a cookery category the lead
// byte 0x8D of 行 stands a hundred times as often as its trail byte 's'. So
// a search counts the bytes of the first stretch of data it reads
// (CountBytes) and chooses by those counts; without a sample it chooses by
// the rank table below, which stands for Japanese text at large.
//
// The rank of a byte is 0 (never seen) to 255 (the commonest byte, 0x82).
// Made by bench/byte_frequencies.py from the Japanese translation of a
// programming book (199 pages; its 400,000 bytes of Japanese lines); only
// the order of the ranks matters, so any larger text gives the same choices
// but for a few near ties, and every choice gives the same answers.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace karuno {

inline constexpr std::array<std::uint8_t, 256> ByteFrequencyRank = {
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0, 225,   0,   0, 225,   0,   0,  // 0x00
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  // 0x10
    250, 187, 183, 174, 162, 147, 186, 182, 198, 198, 179, 172, 196, 194, 205, 225,  // 0x20
    187, 196, 198, 192, 186, 179, 185, 164, 185, 167, 203, 179, 190, 178, 191, 178,  // 0x30
    194, 221, 225, 215, 192, 199, 205, 198, 191, 204, 189, 197, 199, 183, 211, 206,  // 0x40
    200, 196, 211, 198, 199, 178, 199, 205, 212, 174, 196, 219, 205, 184, 217, 201,  // 0x50
    221, 219, 213, 210, 205, 226, 211, 221, 212, 218, 197, 183, 217, 210, 218, 219,  // 0x60
    218, 191, 220, 221, 225, 215, 213, 203, 203, 202, 184, 189, 185, 197, 189,   0,  // 0x70
    195, 236, 255, 246, 201, 197, 190, 204, 211, 219, 218, 215, 221, 219, 222, 219,  // 0x80
    217, 218, 213, 221, 216, 219, 209, 220, 192, 164, 186, 176, 177, 196, 194, 198,  // 0x90
    205, 185, 217, 160, 210, 170, 201, 180, 197, 209, 215, 210, 193, 203, 196, 202,  // 0xA0
    167, 215, 173, 208, 163, 221, 203, 225, 189, 201, 191, 202, 197, 211, 201, 189,  // 0xB0
    200, 202, 204, 177, 218, 221, 219, 196, 217, 220, 196, 176, 226, 222, 198, 199,  // 0xC0
    167, 187, 173, 185, 196, 143, 203, 181, 187, 184, 186, 192, 222, 199, 177, 201,  // 0xD0
    206, 195, 191, 197, 178, 197, 207, 202, 215, 218, 217, 168, 189, 194, 182, 174,  // 0xE0
    224, 206, 162, 185, 151, 162, 170, 167, 192, 163, 179, 189, 190,   0,   0,   0,  // 0xF0
};

// How often each byte stands in a sample of the text searched (or, from
// the rank table, roughly how often in Japanese text at large).
using ByteCounts = std::array<std::uint32_t, 256>;

// Counts from the rank table: a rank is about eight times the logarithm of
// how often the byte stands; a byte never seen counts 0.
inline ByteCounts CountsFromRanks() {
    ByteCounts counts{};
    for (int byte = 0; byte < 256; ++byte)
        counts[byte] = ByteFrequencyRank[byte] == 0 ? 0 : static_cast<std::uint32_t>(std::exp2(ByteFrequencyRank[byte] / 8.0));
    return counts;
}

// The bytes of `sample`, counted; four tables side by side so that runs of
// one byte do not wait on each other.
inline ByteCounts CountBytes(std::string_view sample) {
    std::array<ByteCounts, 4> lanes{};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(sample.data());
    std::size_t i = 0;
    for (; i + 4 <= sample.size(); i += 4) {
        ++lanes[0][bytes[i]];
        ++lanes[1][bytes[i + 1]];
        ++lanes[2][bytes[i + 2]];
        ++lanes[3][bytes[i + 3]];
    }
    for (; i < sample.size(); ++i) ++lanes[0][bytes[i]];
    ByteCounts counts{};
    for (int byte = 0; byte < 256; ++byte)
        counts[byte] = lanes[0][byte] + lanes[1][byte] + lanes[2][byte] + lanes[3][byte];
    return counts;
}

// Whether `a` is a better byte to look for than `b`: it stands less often
// in the sample, or as often and is rarer by the rank table.
inline bool RarerByte(std::uint8_t a, std::uint8_t b, const ByteCounts& counts) {
    if (counts[a] != counts[b]) return counts[a] < counts[b];
    return ByteFrequencyRank[a] < ByteFrequencyRank[b];
}

// The place of the term's rarest byte by the counts; the first of equal ones.
inline std::size_t RarestByteAt(std::string_view term, const ByteCounts& counts) {
    std::size_t rarest = 0;
    for (std::size_t k = 1; k < term.size(); ++k)
        if (RarerByte(static_cast<std::uint8_t>(term[k]), static_cast<std::uint8_t>(term[rarest]), counts)) rarest = k;
    return rarest;
}

// The place of the term's rarest byte by the rank table; the first of equal
// ones.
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
