#pragma once
// What each of the 256 byte values is in Shift-JIS text, as one constant
// table indexed by the byte, and the step from one character to the next.
// Every layer asks this table: the folding and the blank stripper (whose
// SIMD byte masks are checked against it at compile time), the file names,
// the list rows, the windowing layer and the tools.
//
// The two lead-byte classes differ in 0xFD..0xFF, and this is where that
// is decided:
// - FoldLead (0x81..0x9F, 0xE0..0xFF) is the folding rule's: section H of
//   the folding rows starts at 0xE0 and runs to 0xFF, and a character that
//   no row changes is copied with the byte after its lead byte. Index files
//   hold text folded this way, so this class can change only together with
//   every index file already built. Matching works on folded text and uses
//   the same class.
// - Cp932Lead (0x81..0x9F, 0xE0..0xFC) is code page 932's: it has no
//   character whose first byte is 0xFD, 0xFE or 0xFF (iconv's "CP932"
//   rejects them as single bytes). Conversion, display and cutting text
//   into characters for the screen and the tools use this class.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace karuno {

// The classes of a byte, as bits of its entry in SjisByteClasses.
namespace sjis_class {
inline constexpr std::uint8_t FoldLead = 0x01;   // starts a double-byte character for folding and matching
inline constexpr std::uint8_t Cp932Lead = 0x02;  // starts a double-byte character of code page 932
inline constexpr std::uint8_t Trail = 0x04;      // may stand second in a code page 932 character
inline constexpr std::uint8_t Blank = 0x08;      // the blank, removed by folding wherever a character starts
inline constexpr std::uint8_t Stripped = 0x10;   // left out by StripBlanks on its own
}  // namespace sjis_class

namespace sjis_table_entries {
using namespace sjis_class;
inline constexpr std::uint8_t o = 0;                             // none of the classes
inline constexpr std::uint8_t S = Stripped;                      // line feed, carriage return
inline constexpr std::uint8_t B = Blank | Stripped;              // 0x20
inline constexpr std::uint8_t T = Trail;                         // 0x40..0x7E, 0x80, 0xA0..0xDF
inline constexpr std::uint8_t L = FoldLead | Cp932Lead | Trail;  // 0x81..0x9F, 0xE0..0xFC
inline constexpr std::uint8_t F = FoldLead;                      // 0xFD..0xFF: lead bytes for folding only
}  // namespace sjis_table_entries

// The ideographic space, which StripBlanks leaves out as a pair.
inline constexpr std::uint8_t IdeographicSpacePair[2] = {0x81, 0x40};

// The class bits of every byte. The ideographic space, a pair, is no
// single byte's class.
inline constexpr std::array<std::uint8_t, 256> SjisByteClasses = [] {
    using namespace sjis_table_entries;
    return std::array<std::uint8_t, 256>{
        //  0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F
        o, o, o, o, o, o, o, o, o, o, S, o, o, S, o, o,  // 0x00
        o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 0x10
        B, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 0x20
        o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 0x30
        T, T, T, T, T, T, T, T, T, T, T, T, T, T, T, T,  // 0x40
        T, T, T, T, T, T, T, T, T, T, T, T, T, T, T, T,  // 0x50
        T, T, T, T, T, T, T, T, T, T, T, T, T, T, T, T,  // 0x60
        T, T, T, T, T, T, T, T, T, T, T, T, T, T, T, o,  // 0x70
        T, L, L, L, L, L, L, L, L, L, L, L, L, L, L, L,  // 0x80
        L, L, L, L, L, L, L, L, L, L, L, L, L, L, L, L,  // 0x90
        T, T, T, T, T, T, T, T, T, T, T, T, T, T, T, T,  // 0xA0
        T, T, T, T, T, T, T, T, T, T, T, T, T, T, T, T,  // 0xB0
        T, T, T, T, T, T, T, T, T, T, T, T, T, T, T, T,  // 0xC0
        T, T, T, T, T, T, T, T, T, T, T, T, T, T, T, T,  // 0xD0
        L, L, L, L, L, L, L, L, L, L, L, L, L, L, L, L,  // 0xE0
        L, L, L, L, L, L, L, L, L, L, L, L, L, F, F, F,  // 0xF0
    };
}();

constexpr bool HasSjisClass(std::uint8_t byte, std::uint8_t classes) {
    return (SjisByteClasses[byte] & classes) != 0;
}

// The first byte of a double-byte character as folding and matching take it.
constexpr bool IsFoldLeadByte(std::uint8_t byte) { return HasSjisClass(byte, sjis_class::FoldLead); }
// The first byte of a double-byte character of code page 932.
constexpr bool IsCp932LeadByte(std::uint8_t byte) { return HasSjisClass(byte, sjis_class::Cp932Lead); }
// A byte that may follow a lead byte of code page 932.
constexpr bool IsTrailByte(std::uint8_t byte) { return HasSjisClass(byte, sjis_class::Trail); }
// The blank 0x20.
constexpr bool IsBlankByte(std::uint8_t byte) { return HasSjisClass(byte, sjis_class::Blank); }
// A byte that StripBlanks leaves out wherever it stands.
constexpr bool IsStrippedByte(std::uint8_t byte) { return HasSjisClass(byte, sjis_class::Stripped); }

// The size in bytes of the code page 932 character that starts at
// text[at]: two for a lead byte followed by a trail byte, else one. A lead
// byte cut off at the end of the text, or followed by a byte that cannot
// stand second (a quote, a tab, CR, LF, any byte below 0x40), is one broken
// byte, and the byte after it starts the next character.
constexpr std::size_t Cp932CharacterSize(std::string_view text, std::size_t at) {
    return IsCp932LeadByte(static_cast<std::uint8_t>(text[at])) && at + 1 < text.size() &&
                   IsTrailByte(static_cast<std::uint8_t>(text[at + 1]))
               ? 2
               : 1;
}

// A lead byte at text[at] that has no trail byte after it.
constexpr bool IsBrokenLeadByte(std::string_view text, std::size_t at) {
    return IsCp932LeadByte(static_cast<std::uint8_t>(text[at])) && Cp932CharacterSize(text, at) == 1;
}

}  // namespace karuno
